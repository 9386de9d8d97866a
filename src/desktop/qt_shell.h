#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/app_builder.h"
#include "shell/json_store.h"
#include "pages/event_subscriptions.h"
#include "pages/page_router.h"
#include "desktop/command_worker.h"
#include "desktop/shared_run_worker.h"
#include "desktop/single_instance.h"
#include "desktop/tray_icon.h"
#include "desktop/window_manager.h"
#include "shell/shell.h"

namespace tavelin::qt {

// What the builder hands to the shell it builds.
struct ShellParts {
  StateRegistry* registry = nullptr;
  std::vector<std::string> args;
  std::unique_ptr<AutostartPlugin> autostart;
  std::unique_ptr<JsonStorePlugin> store;
  bool dialogs = false;
  bool notifications = false;
  AppBuilder::SetupHook setup;
  AppBuilder::CommandHandler commands;
  std::unique_ptr<SingleInstance> single_instance;
};

// The program's shell on Qt: the event loop on the main thread, windows through the window
// host, the tray, dialogs and notifications. Every call is safe from any thread.
class QtShell final : public Shell {
 public:
  QtShell(ShellParts parts, AppContext context);
  ~QtShell() override;

  StateRegistry& state() override { return *parts_.registry; }
  Result<std::shared_ptr<JsonStore>> open_store(std::string_view file_name) override;
  void emit_to_page(std::string_view event, const Json& payload) override;
  void show_notification(std::string_view title, std::string_view body) override;
  bool set_tray_tooltip(std::string_view tray_id, std::string_view text) override;
  void print_stdout(std::string_view line) override;
  void print_stderr(std::string_view line) override;
  std::vector<std::string> command_line_args() override { return parts_.args; }
  Result<std::filesystem::path> executable_path() override;
  Clock& clock() override { return clock_; }
  AutostartPlugin& autostart() override { return *parts_.autostart; }
  const AppContext& context() override { return context_; }

  bool has_window(std::string_view label) override { return windows_->has(label); }
  std::vector<std::string> window_labels() override { return windows_->labels(); }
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
  bool show_message_dialog(std::string_view message, std::string_view title, std::string_view ok_text,
                           std::string_view cancel_text) override;

  // Runs the event loop until an exit request is granted; then ends the process.
  [[noreturn]] void run(AppBuilder::RunEventHandler handler);

 protected:
  void start_thread(std::string name, std::function<void()> body) override;

 private:
  void on_ready();
  void on_page_request(const host_protocol::PageRequest& request, RequestTicket ticket);
  // Runs a page's request, which it consumes, and answers it.
  void route(host_protocol::PageRequest request, const SharedRunWorker::Answer& answer);
  void on_later_start(const std::vector<std::string>& args);
  void raise_exit_request(std::optional<int> code);
  [[noreturn]] void clean_up_and_exit(int code);
  // At the end: the changes the pages asked for that have not been made yet are made now.
  void make_the_changes_asked_for();
  void write_line(std::FILE* stream, std::string_view line);

  ShellParts parts_;
  const AppContext context_;
  SystemClock clock_;
  std::unique_ptr<WindowManager> windows_;
  std::unique_ptr<TrayIcon> tray_;
  EventSubscriptions subscriptions_;
  std::unique_ptr<PageRouter> router_;
  std::unique_ptr<CommandWorker> commands_;
  // The printer listings, apart: one that waits on a hung print system holds up no other request,
  // and those asked while it waits share its answer.
  std::unique_ptr<SharedRunWorker> listings_;
  AppBuilder::RunEventHandler run_handler_;
  bool exiting_ = false;
  std::mutex output_mutex_;
};

}  // namespace tavelin::qt
