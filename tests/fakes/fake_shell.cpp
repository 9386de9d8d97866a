/*
 * Records each shell call as a ShellCall under mutex_, after handing it to on_call. Windows live
 * in a map guarded by window_mutex; a window's destruction and exit requests are queued by post
 * and run only when the test calls run_posted, in order on that thread. An exit request goes
 * through run_event_handler, which may refuse it; the first one not refused sets granted_exit.
 * Threads are real and detached but counted, and the destructor waits for them.
 */
#include "fakes/fake_shell.h"

#include <system_error>
#include <thread>

namespace tavelin::testing {

// Paths come from the data folder's parent: /t/data gives /t/bin/tavelin and /t/config/autostart.
// exe is declared before autostart_, and store_plugin_ after it, so data_folder is read before it
// is moved.
FakeShell::FakeShell(std::filesystem::path data_folder)
    : exe(data_folder.parent_path() / "bin" / "tavelin"),
      autostart_(AutostartSettings{"Tavelin", {"--minimized"}, exe},
                 data_folder.parent_path() / "config" / "autostart"),
      store_plugin_(std::move(data_folder)) {}

std::filesystem::path FakeShell::autostart_folder() const {
  // Must match the folder given to autostart_ in the constructor.
  return store_plugin_.data_folder().parent_path() / "config" / "autostart";
}

// Detached threads capture this, so the shell waits for them, up to the default limit.
FakeShell::~FakeShell() { wait_for_threads(); }

Result<std::shared_ptr<JsonStore>> FakeShell::open_store(std::string_view file_name) {
  if (store_error) return failure(*store_error);
  return store_plugin_.open(file_name);
}

void FakeShell::emit_to_page(std::string_view event, const Json& payload) {
  record({"event", std::string(event), "", payload});
}

void FakeShell::show_notification(std::string_view title, std::string_view body) {
  record({"notification", std::string(title), std::string(body), nullptr});
}

// The tray id is ignored; without a tray nothing is recorded.
bool FakeShell::set_tray_tooltip(std::string_view, std::string_view text) {
  if (!has_tray) return false;
  record({"tooltip", std::string(text), "", nullptr});
  return true;
}

void FakeShell::print_stdout(std::string_view line) {
  record({"stdout", std::string(line), "", nullptr});
}

void FakeShell::print_stderr(std::string_view line) {
  record({"stderr", std::string(line), "", nullptr});
}

bool FakeShell::has_window(std::string_view label) {
  std::lock_guard lock(window_mutex);
  return windows.contains(label);
}

std::vector<std::string> FakeShell::window_labels() {
  std::lock_guard lock(window_mutex);
  std::vector<std::string> labels;
  for (auto& [label, window] : windows) labels.push_back(label);
  return labels;
}

namespace {
Status window_missing(std::string_view label) {
  return failure("window not found: " + std::string(label));
}
}  // namespace

Status FakeShell::show_window(std::string_view label) {
  // Recorded before the error check, so failed operations still appear in calls.
  record({"window", "show", std::string(label), nullptr});
  if (window_op_error) return failure(*window_op_error);
  std::lock_guard lock(window_mutex);
  auto found = windows.find(label);
  if (found == windows.end()) return window_missing(label);
  found->second.state.visible = true;
  // Showing also clears the minimised state.
  found->second.state.minimized = false;
  return {};
}

Status FakeShell::set_window_title(std::string_view label, std::string_view title) {
  // The title is recorded but not kept on the window.
  record({"window", "title", std::string(label), std::string(title)});
  std::lock_guard lock(window_mutex);
  if (!windows.contains(label)) return window_missing(label);
  return {};
}

Status FakeShell::hide_window(std::string_view label) {
  record({"window", "hide", std::string(label), nullptr});
  if (window_op_error) return failure(*window_op_error);
  std::lock_guard lock(window_mutex);
  auto found = windows.find(label);
  if (found == windows.end()) return window_missing(label);
  found->second.state.visible = false;
  return {};
}

Status FakeShell::focus_window(std::string_view label) {
  record({"window", "focus", std::string(label), nullptr});
  if (window_op_error) return failure(*window_op_error);
  std::lock_guard lock(window_mutex);
  auto found = windows.find(label);
  if (found == windows.end()) return window_missing(label);
  found->second.state.focused = true;
  return {};
}

Status FakeShell::destroy_window(std::string_view label) {
  record({"window", "destroy", std::string(label), nullptr});
  if (destroy_error) return failure(*destroy_error);
  // Checked now and again in the task, since the window may be gone by the time the loop turns.
  if (!has_window(label)) return window_missing(label);
  post([this, label = std::string(label)] {
    WindowEvent destroyed{WindowEvent::Kind::Destroyed, {}};
    WindowEventHandler handler;
    bool none_left = false;
    {
      std::lock_guard lock(window_mutex);
      auto found = windows.find(label);
      if (found == windows.end()) return;
      destroyed.state = found->second.state;
      // The handler is moved out and called after the lock is released, so it may call back into
      // the shell.
      handler = std::move(found->second.handler);
      windows.erase(found);
      none_left = windows.empty();
    }
    if (handler) handler(destroyed);
    // Losing the last window raises an exit request without a code, granted as 0 unless refused.
    if (none_left) raise_exit_request(std::nullopt);
  });
  return {};
}

Result<bool> FakeShell::is_window_minimized(std::string_view label) {
  if (window_op_error) return failure(*window_op_error);
  std::lock_guard lock(window_mutex);
  auto found = windows.find(label);
  // The text of window_missing's failure is reused as this result's error.
  if (found == windows.end()) return std::unexpected(window_missing(label).error());
  return found->second.state.minimized;
}

Result<bool> FakeShell::is_window_visible(std::string_view label) {
  if (window_op_error) return failure(*window_op_error);
  std::lock_guard lock(window_mutex);
  auto found = windows.find(label);
  if (found == windows.end()) return std::unexpected(window_missing(label).error());
  return found->second.state.visible;
}

WindowBuildResult FakeShell::build_window(const WindowDefinition& definition) {
  record({"window", "build", definition.label, nullptr});
  // on_build runs before any error check and outside the lock.
  if (on_build) on_build(definition);
  if (build_error) return std::unexpected(*build_error);
  std::lock_guard lock(window_mutex);
  if (windows.contains(definition.label)) {
    return std::unexpected(WindowBuildError{WindowBuildError::Stage::Build,
                                            "a window labelled " + definition.label + " exists"});
  }
  // A new window has the definition's visibility, is neither minimised nor focused, and has no
  // handler yet.
  windows[definition.label].state.visible = definition.visible;
  return {};
}

void FakeShell::set_window_event_handler(std::string_view label, WindowEventHandler handler) {
  record({"window", "handler", std::string(label), nullptr});
  std::lock_guard lock(window_mutex);
  auto found = windows.find(label);
  // For an unknown label the handler is dropped without a record of failure.
  if (found != windows.end()) found->second.handler = std::move(handler);
}

Status FakeShell::build_tray(const TrayDefinition& definition) {
  record({"tray", definition.id, "", nullptr});
  if (tray_error) return failure(*tray_error);
  // The whole definition, callbacks included, is kept so a test can fire menu and icon events.
  tray = definition;
  return {};
}

void FakeShell::request_exit(int code) {
  record({"exit", std::to_string(code), "", nullptr});
  {
    std::lock_guard lock(mutex_);
    exit_requests.push_back(code);
  }
  raise_exit_request(code);
}

void FakeShell::raise_exit_request(std::optional<int> code) {
  post([this, code] {
    RunEvent event{RunEvent::Kind::ExitRequested, code, false};
    if (run_event_handler) run_event_handler(event);
    // A refusal only counts; the first request not refused sets the code, and later ones leave it.
    // request_exit(3) refused, then a last-window request granted, gives 0.
    if (event.exit_refused) {
      ++refused_exits;
    } else if (!granted_exit) {
      granted_exit = code.value_or(0);
    }
  });
}

void FakeShell::post(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  posted_.push_back(std::move(task));
}

// Runs until the queue is empty, so tasks posted by tasks also run; the lock is released around
// each task so it can post.
void FakeShell::run_posted() {
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard lock(mutex_);
      if (posted_.empty()) return;
      task = std::move(posted_.front());
      posted_.pop_front();
    }
    task();
  }
}

void FakeShell::deliver_window_event(std::string_view label, const WindowEvent& event) {
  WindowEventHandler handler;
  {
    std::lock_guard lock(window_mutex);
    auto found = windows.find(label);
    if (found == windows.end()) return;
    // The window's state is stored before its handler runs; the handler is copied so it stays for
    // later events.
    found->second.state = event.state;
    handler = found->second.handler;
  }
  if (handler) handler(event);
}

bool FakeShell::show_message_dialog(std::string_view message, std::string_view title,
                                    std::string_view ok_text, std::string_view cancel_text) {
  // The title goes first, the message second, and the two button texts in the payload.
  record({"dialog", std::string(title), std::string(message),
          Json::array({std::string(ok_text), std::string(cancel_text)})});
  return dialog_answer ? dialog_answer(message) : false;
}

std::vector<ShellCall> FakeShell::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::vector<ShellCall> FakeShell::calls_of(std::string_view kind) const {
  std::vector<ShellCall> found;
  // Filters a snapshot taken under the lock.
  for (auto& call : calls()) {
    if (call.kind == kind) found.push_back(call);
  }
  return found;
}

bool FakeShell::wait_for_threads(std::chrono::milliseconds limit) {
  return wait_for_thread_count(0, limit);
}

bool FakeShell::wait_for_thread_count(int count, std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  // Exactly count, not at most count.
  return threads_done_.wait_for(lock, limit, [&] { return running_threads_ == count; });
}

void FakeShell::start_thread(std::string, std::function<void()> body) {
  if (refuse_threads) {
    // Thrown before counting, so a refused thread never needs to end.
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  }
  {
    std::lock_guard lock(mutex_);
    // Counted before the thread starts, so a waiter cannot see zero before the body has run.
    ++running_threads_;
  }
  std::thread([this, body = std::move(body)] {
    body();
    std::lock_guard lock(mutex_);
    --running_threads_;
    // Notified under the lock after the body, so the count a waiter reads includes this thread's
    // end.
    threads_done_.notify_all();
  }).detach();
}

void FakeShell::record(ShellCall call) {
  // on_call runs before the lock is taken, so it may read calls() without deadlock.
  if (on_call) on_call(call);
  std::lock_guard lock(mutex_);
  calls_.push_back(std::move(call));
}

}  // namespace tavelin::testing
