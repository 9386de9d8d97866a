#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "os/clock.h"
#include "os/result.h"
#include "shell/autostart.h"
#include "shell/json_store.h"
#include "shell/json_text.h"
#include "shell/state_registry.h"

namespace tavelin {

// What the program asks of the desktop shell. The program reaches the shell, its plug-ins and
// the platform's clock only through this handle, so that every rule runs headless in tests with
// a fake in its place. Implementations are safe to call from any thread: a call that must run on
// the event loop is carried there and waited for.
class Shell {
 public:
  virtual ~Shell() = default;

  // The managed-state registry.
  virtual StateRegistry& state() = 0;

  // The store plug-in: the one open store of a file in the per-user data folder.
  virtual Result<std::shared_ptr<JsonStore>> open_store(std::string_view file_name) = 0;

  // A named event with a JSON payload to every page of the application; failures are dropped.
  virtual void emit_to_page(std::string_view event, const Json& payload) = 0;

  // A desktop notification; failures are dropped.
  virtual void show_notification(std::string_view title, std::string_view body) = 0;

  // Sets the tooltip of the tray icon with this id; false when there is no such icon.
  virtual bool set_tray_tooltip(std::string_view tray_id, std::string_view text) = 0;

  // One line on standard output or standard error.
  virtual void print_stdout(std::string_view line) = 0;
  virtual void print_stderr(std::string_view line) = 0;

  // Every command-line argument, the executable's own path first.
  virtual std::vector<std::string> command_line_args() = 0;

  // The running program's file; its folder holds "resources" and the print engine.
  virtual Result<std::filesystem::path> executable_path() = 0;

  virtual Clock& clock() = 0;

  // The start-with-login plug-in.
  virtual AutostartPlugin& autostart() = 0;

  // Starts a detached thread. An exception that escapes `body` is written to standard error and
  // ends only that thread.
  void spawn_thread(std::string name, std::function<void()> body);

 protected:
  // Starts a detached thread running `body`, which catches everything itself.
  virtual void start_thread(std::string name, std::function<void()> body) = 0;
};

}  // namespace tavelin
