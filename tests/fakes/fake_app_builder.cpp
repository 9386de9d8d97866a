/*
 * Stands in for the application builder in tests: each plug-in, hook and build request is recorded
 * as a text in call order. run_event_loop runs a fixed sequence over the FakeShell: it routes the
 * shell's exit requests to the handler, builds the windows marked for start-up and runs the setup
 * hook, reports Ready, runs the test's while_running step, then turns the shell's posted tasks
 * once. Its result is the granted exit code, kStillRunning or kSetupFailed.
 */
#include "fakes/fake_app_builder.h"

namespace tavelin::testing {

void FakeAppBuilder::add_autostart_plugin(std::vector<std::string> launch_args,
                                          std::string app_name) {
  std::string call = "autostart plug-in";
  // Each argument is bracketed, so {"--minimized"} and "Tavelin" give "autostart plug-in
  // [--minimized] Tavelin".
  for (const auto& arg : launch_args) call += " [" + arg + "]";
  record(call + " " + app_name);
}

StateRegistry& FakeAppBuilder::state() {
  record("state");
  return shell_.state();
}

void FakeAppBuilder::set_setup_hook(SetupHook hook) {
  record("setup hook");
  setup_hook = std::move(hook);
}

void FakeAppBuilder::set_command_handler(CommandHandler handler) {
  record("command handler");
  command_handler = std::move(handler);
}

Result<Shell*> FakeAppBuilder::build_app(AppContext context) {
  record("build app");
  // The failure comes before the context is stored, so the shell keeps its earlier context.
  if (build_error) return failure(*build_error);
  shell_.app_context = std::move(context);
  return &shell_;
}

Status FakeAppBuilder::run_setup() {
  for (const auto& window : shell_.app_context.windows) {
    if (!window.create_at_start) continue;
    // The first window that fails stops setup with its text alone; its stage is dropped, and later
    // windows and the hook do not run.
    if (auto built = shell_.build_window(window); !built) return failure(built.error().text);
  }
  if (!setup_hook) return {};
  return setup_hook(shell_);
}

void FakeAppBuilder::report(RunEventHandler& handler, RunEvent event) {
  // Indexed by Kind, so the names must follow the enum's order Ready, ExitRequested, Exit.
  static const char* const kNames[] = {"Ready", "ExitRequested", "Exit"};
  run_events.push_back(kNames[static_cast<int>(event.kind)]);
  handler(shell_, event);
}

int FakeAppBuilder::run_event_loop(RunEventHandler handler) {
  record("event loop");
  // Exit requests the shell posts do not pass through report, so this wrapper logs "ExitRequested"
  // itself; the handler is held by copy, and mutable lets that copy be called.
  shell_.run_event_handler = [this, handler](RunEvent& event) mutable {
    run_events.push_back("ExitRequested");
    handler(shell_, event);
  };
  // On a failed setup, Ready is never reported and no posted task runs.
  if (auto setup = run_setup(); !setup) {
    record("Failed to setup app: " + setup.error());
    return kSetupFailed;
  }
  report(handler, RunEvent{RunEvent::Kind::Ready, std::nullopt, false});
  if (while_running) while_running(shell_);
  // Runs what Ready and while_running posted, such as window destructions and exit requests,
  // including tasks those post in turn.
  shell_.run_posted();
  // No granted exit means no Exit event is reported.
  if (!shell_.granted_exit) return kStillRunning;
  report(handler, RunEvent{RunEvent::Kind::Exit, std::nullopt, false});
  return *shell_.granted_exit;
}

// Locked because threads the program starts may record while the test reads calls().
void FakeAppBuilder::record(std::string call) {
  std::lock_guard lock(mutex_);
  calls_.push_back(std::move(call));
}

std::vector<std::string> FakeAppBuilder::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

}  // namespace tavelin::testing
