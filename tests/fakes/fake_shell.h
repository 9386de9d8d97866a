#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fakes/fake_clock.h"
#include "shell/shell.h"
#include "shell/xdg_autostart.h"

namespace tavelin::testing {

// One call the program made on the shell.
struct ShellCall {
  std::string kind;  // "notification", "event", "tooltip", "stdout", "stderr"
  std::string first;   // title, event name, tooltip text or line
  std::string second;  // notification body
  Json payload;        // event payload

  bool operator==(const ShellCall&) const = default;
};

// A shell without windows that records what the program asks of it. The store is the real
// plug-in over a folder of the test's; threads are real and counted, so a test can wait for them.
class FakeShell : public Shell {
 public:
  explicit FakeShell(std::filesystem::path data_folder);
  ~FakeShell() override;

  StateRegistry& state() override { return registry_; }
  Result<std::shared_ptr<JsonStore>> open_store(std::string_view file_name) override;
  void emit_to_page(std::string_view event, const Json& payload) override;
  void show_notification(std::string_view title, std::string_view body) override;
  bool set_tray_tooltip(std::string_view tray_id, std::string_view text) override;
  void print_stdout(std::string_view line) override;
  void print_stderr(std::string_view line) override;
  std::vector<std::string> command_line_args() override { return args; }
  Result<std::filesystem::path> executable_path() override { return exe; }
  Clock& clock() override { return real_clock ? static_cast<Clock&>(system_clock_) : fake_clock; }
  AutostartPlugin& autostart() override { return autostart_; }
  const AppContext& context() override { return app_context; }

  // Windows live in `windows` by label; each operation is recorded as a call of kind "window"
  // with the operation's name first and the label second.
  bool has_window(std::string_view label) override;
  std::vector<std::string> window_labels() override;
  Status set_window_title(std::string_view label, std::string_view title) override;
  Status show_window(std::string_view label) override;
  Status hide_window(std::string_view label) override;
  Status focus_window(std::string_view label) override;
  Status destroy_window(std::string_view label) override;
  Result<bool> is_window_minimized(std::string_view label) override;
  Result<bool> is_window_visible(std::string_view label) override;
  WindowBuildResult build_window(const WindowDefinition& definition) override;
  void set_window_event_handler(std::string_view label, WindowEventHandler handler) override;
  Status build_tray(const TrayDefinition& tray) override;
  void request_exit(int code) override;
  bool show_message_dialog(std::string_view message, std::string_view title,
                           std::string_view ok_text, std::string_view cancel_text) override;

  // The event loop. What the shell posts (a window's destruction, an exit request) waits until
  // the test turns the loop with run_posted, which runs it in order on the calling thread.
  void run_posted();
  // Reports an event of a window to its handler, with the window's state recorded first, as the
  // host's report reaches the event loop. A close request arrives already refused.
  void deliver_window_event(std::string_view label, const WindowEvent& event);

  std::vector<ShellCall> calls() const;
  std::vector<ShellCall> calls_of(std::string_view kind) const;
  // Waits until every thread the program started has ended; false on time-out.
  bool wait_for_threads(std::chrono::milliseconds limit = std::chrono::seconds(30));
  // Waits until exactly `count` of the program's threads are running; false on time-out.
  bool wait_for_thread_count(int count, std::chrono::milliseconds limit = std::chrono::seconds(30));
  // Where the start-with-login entry goes: a folder beside the data folder.
  std::filesystem::path autostart_folder() const;

  // Set by tests.
  std::optional<std::string> store_error;  // every open_store fails with this text
  bool has_tray = true;
  bool refuse_threads = false;  // every thread start fails as the system's refusal does
  std::vector<std::string> args{"tavelin"};
  // Called with every call as it is recorded, on the caller's thread; set before threads run.
  std::function<void(const ShellCall&)> on_call;
  std::filesystem::path exe;
  FakeClock fake_clock;
  bool real_clock = false;  // the system's clock instead of fake_clock
  AppContext app_context;
  struct FakeWindow {
    WindowStateFlags state;
    WindowEventHandler handler;
  };
  std::map<std::string, FakeWindow, std::less<>> windows;  // guarded by window_mutex
  std::mutex window_mutex;
  std::optional<WindowBuildError> build_error;  // every build_window fails with this
  std::optional<std::string> destroy_error;     // every destroy_window fails with this
  // Every show, hide and focus, and every minimised and visible query, fails with this.
  std::optional<std::string> window_op_error;
  // Called by build_window before it adds the window, outside the window lock.
  std::function<void(const WindowDefinition&)> on_build;
  std::optional<TrayDefinition> tray;
  std::optional<std::string> tray_error;  // build_tray fails with this
  std::vector<int> exit_requests;  // the codes asked for with request_exit
  // Where exit requests go when the loop turns; without it every request is granted.
  std::function<void(RunEvent&)> run_event_handler;
  int refused_exits = 0;
  std::optional<int> granted_exit;  // the code of the first request nobody refused (0 without one)
  // Answers the message dialog; called on the asking thread. Unset: the dialog answers false.
  std::function<bool(std::string_view message)> dialog_answer;

 protected:
  void start_thread(std::string name, std::function<void()> body) override;

 private:
  void record(ShellCall call);
  void post(std::function<void()> task);
  // An exit request reaches the run-event handler when the loop turns.
  void raise_exit_request(std::optional<int> code);

  StateRegistry registry_;
  SystemClock system_clock_;
  XdgAutostart autostart_;
  JsonStorePlugin store_plugin_;
  mutable std::mutex mutex_;
  std::condition_variable threads_done_;
  std::vector<ShellCall> calls_;
  int running_threads_ = 0;
  std::deque<std::function<void()>> posted_;  // guarded by mutex_
};

}  // namespace tavelin::testing
