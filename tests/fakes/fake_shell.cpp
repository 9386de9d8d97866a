#include "fakes/fake_shell.h"

#include <thread>

namespace tavelin::testing {

FakeShell::FakeShell(std::filesystem::path data_folder)
    : exe(data_folder.parent_path() / "bin" / "tavelin"),
      autostart_(AutostartSettings{"Tavelin", {"--minimized"}, exe},
                 data_folder.parent_path() / "config" / "autostart"),
      store_plugin_(std::move(data_folder)) {}

std::filesystem::path FakeShell::autostart_folder() const {
  return store_plugin_.data_folder().parent_path() / "config" / "autostart";
}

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

std::vector<ShellCall> FakeShell::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::vector<ShellCall> FakeShell::calls_of(std::string_view kind) const {
  std::vector<ShellCall> found;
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
  return threads_done_.wait_for(lock, limit, [&] { return running_threads_ == count; });
}

void FakeShell::start_thread(std::string, std::function<void()> body) {
  {
    std::lock_guard lock(mutex_);
    ++running_threads_;
  }
  std::thread([this, body = std::move(body)] {
    body();
    std::lock_guard lock(mutex_);
    --running_threads_;
    threads_done_.notify_all();
  }).detach();
}

void FakeShell::record(ShellCall call) {
  if (on_call) on_call(call);
  std::lock_guard lock(mutex_);
  calls_.push_back(std::move(call));
}

}  // namespace tavelin::testing
