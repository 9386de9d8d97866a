#include "shell/shell.h"

#include <exception>

#include "os/fatal.h"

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
  const std::string what = name;
  try {
    start_thread(std::move(name), std::move(guarded));
  } catch (const std::exception& error) {
    // A print would run on with nothing to report it, or a schedule would silently stop.
    fatal("failed to spawn thread " + what + ": " + error.what());
  } catch (...) {
    fatal("failed to spawn thread " + what);
  }
}

}  // namespace tavelin
