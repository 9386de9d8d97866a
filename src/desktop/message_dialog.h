#pragma once

#include <functional>
#include <string>

namespace tavelin::qt {

struct MessageDialogTexts {
  std::string message;
  std::string title;
  std::string ok_text;
  std::string cancel_text;
};

// Opens the two-button dialog with the information icon and no parent, and returns at once:
// no nested event loop runs, so no handler of the program re-enters while it is open. `answered`
// gets true for the first button, false for the second or any other way of dismissing it.
// Event loop only.
void open_message_dialog(const MessageDialogTexts& texts, std::function<void(bool)> answered);

}  // namespace tavelin::qt
