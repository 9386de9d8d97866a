#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/app_context.h"
#include "os/clock.h"
#include "os/result.h"
#include "shell/autostart.h"
#include "shell/json_store.h"
#include "shell/json_text.h"
#include "shell/state_registry.h"
#include "shell/window_events.h"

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

  // Calls that only hand something to the event loop and return at once (sent and forgotten):
  // emit_to_page, show_notification, print_stdout, print_stderr, destroy_window, request_exit.
  // Calls that wait for the event loop's answer when made from a worker: the other window
  // operations, set_tray_tooltip and show_message_dialog. So a worker never holds a lock of the
  // program's while it makes one of those. Calls that run on the calling thread and never reach
  // the event loop: state, open_store, command_line_args, executable_path, clock, autostart,
  // context and spawn_thread.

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

  // The build-time configuration the shell was built from.
  virtual const AppContext& context() = 0;

  // Windows, by label. Callable from any thread; from a worker the call is carried to the event
  // loop and waits for its result (the event loop itself never waits for a worker). Every caller
  // in the program drops their errors.
  virtual bool has_window(std::string_view label) = 0;
  // The labels of every window that exists now.
  virtual std::vector<std::string> window_labels() = 0;
  virtual Status set_window_title(std::string_view label, std::string_view title) = 0;
  virtual Status show_window(std::string_view label) = 0;
  virtual Status hide_window(std::string_view label) = 0;
  virtual Status focus_window(std::string_view label) = 0;
  // Posts the destruction and returns at once. Once the event loop has destroyed it and no
  // window is left, the shell raises an exit request without a code.
  virtual Status destroy_window(std::string_view label) = 0;
  // Answered from the state the window last reported; an error for an unknown label.
  virtual Result<bool> is_window_minimized(std::string_view label) = 0;
  virtual Result<bool> is_window_visible(std::string_view label) = 0;
  // Builds a window from its definition (hidden when the definition says so). A label already in
  // use is refused with a `Build` error.
  virtual WindowBuildResult build_window(const WindowDefinition& definition) = 0;
  // Every event of the window with this label reaches `handler` on the event loop. A close
  // request has already been refused by the shell when the handler sees it.
  virtual void set_window_event_handler(std::string_view label, WindowEventHandler handler) = 0;

  // The tray: one icon with a menu, built once. Handlers run on the event loop.
  virtual Status build_tray(const TrayDefinition& tray) = 0;

  // Asks the event loop to end the program with `code`; the request reaches the run-event
  // handler first, which may refuse it.
  virtual void request_exit(int code) = 0;

  // The two-button message dialog with the information icon and no parent. Blocks the calling
  // thread (never the event loop's) until it is answered: true only for the first button.
  virtual bool show_message_dialog(std::string_view message, std::string_view title,
                                   std::string_view ok_text, std::string_view cancel_text) = 0;

  // Starts a detached thread. An exception that escapes `body` is written to standard error and
  // ends only that thread. A thread the system refuses to start ends the program (fatal).
  void spawn_thread(std::string name, std::function<void()> body);

 protected:
  // Starts a detached thread running `body`, which catches everything itself. Throws (as
  // std::thread does) when the system refuses the thread.
  virtual void start_thread(std::string name, std::function<void()> body) = 0;
};

}  // namespace tavelin
