#pragma once

#include <expected>
#include <string>
#include <vector>

namespace tavelin::engine {

struct PrintRequest {
  std::string printer;
  std::string file;
};

// Reads "-print-to <printer> -print-settings {} <file>" (the program's own name not included),
// by position only: a printer or file that begins with "-" is still a printer or a file. An
// empty printer is refused: it never means "the default printer". Fails with the reason.
std::expected<PrintRequest, std::string> parse_command_line(const std::vector<std::string>& args);

}  // namespace tavelin::engine
