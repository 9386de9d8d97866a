#include "shell/shell.h"

#include <exception>

namespace tavelin {

void Shell::spawn_thread(std::string name, std::function<void()> body) {
  auto guarded = [this, name, body = std::move(body)]() {
    try {
      body();
    } catch (const std::exception& error) {
      print_stderr("[" + name + "] thread ended by an error: " + error.what());
    } catch (...) {
      print_stderr("[" + name + "] thread ended by an unknown error");
    }
  };
  start_thread(std::move(name), std::move(guarded));
}

}  // namespace tavelin
