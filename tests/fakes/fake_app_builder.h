#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fakes/fake_shell.h"
#include "shell/app_builder.h"

namespace tavelin::testing {

// An application builder over a FakeShell that records, in order, what start-up asks of it, and
// whose event loop runs Ready, then the test's own steps, then whatever those posted.
class FakeAppBuilder : public AppBuilder {
 public:
  // What run_event_loop returns when no exit request was granted.
  static constexpr int kStillRunning = -1;
  // What it returns when the configured windows or the setup hook failed (the real shell's
  // fatal "Failed to setup app: "), with that message recorded.
  static constexpr int kSetupFailed = 101;

  explicit FakeAppBuilder(FakeShell& shell) : shell_(shell) {}

  void add_dialog_plugin() override { record("dialog plug-in"); }
  void add_autostart_plugin(std::vector<std::string> launch_args, std::string app_name) override;
  void add_printer_plugin() override { record("printer plug-in"); }
  void add_notification_plugin() override { record("notification plug-in"); }
  void add_store_plugin() override { record("store plug-in"); }
  StateRegistry& state() override;
  void set_setup_hook(SetupHook hook) override;
  void set_command_handler(CommandHandler handler) override;
  Result<Shell*> build_app(AppContext context) override;
  int run_event_loop(RunEventHandler handler) override;

  // Recorded by the builder, and by tests that add their own steps ("context").
  void record(std::string call);
  std::vector<std::string> calls() const;

  // Set by tests.
  std::optional<std::string> build_error;  // build_app fails with this
  std::function<void(FakeShell&)> while_running;

  SetupHook setup_hook;
  CommandHandler command_handler;
  std::vector<std::string> run_events;  // the kinds the run-event handler was given

 private:
  void report(RunEventHandler& handler, RunEvent event);
  Status run_setup();

  FakeShell& shell_;
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
};

}  // namespace tavelin::testing
