#include "app/window_lifecycle.h"

#include <string>

#include "base/texts.h"
#include "scheduler/scheduler_state.h"

namespace tavelin {
namespace {

std::shared_ptr<WindowLifecycleState> lifecycle(Shell& app) {
  return app.state().get<WindowLifecycleState>();
}

std::string rebuild_error_line(Shell& app, const WindowBuildError& error) {
  const char* key = error.stage == WindowBuildError::Stage::FromConfig ? "backend.errorFromConfig"
                                                                       : "backend.errorBuildWindow";
  return "[Tray] " + translate(app, key, {{"err", error.text}});
}

}  // namespace

void attach_main_window_events(Shell& app) {
  app.set_window_event_handler(
      kMainWindowLabel, [&app](const WindowEvent& event) { on_main_window_event(app, event); });
}

void on_main_window_event(Shell& app, const WindowEvent& event) {
  if (event.kind == WindowEvent::Kind::CloseRequested) {
    on_close_requested(app);
    return;
  }
  // The minimised state comes with the event. A destroyed window can no longer be asked, so its
  // last event never hides: that would set the flag again after its exit request was refused.
  if (event.kind == WindowEvent::Kind::Destroyed) return;
  if (event.state.minimized) hide_to_tray(app, true);
}

void on_close_requested(Shell& app) {
  auto schedule = app.state().get<SchedulerState>();
  if (!is_running(*schedule)) {
    hide_to_tray(app, true);
    return;
  }
  app.spawn_thread("close-confirm", [&app] { confirm_close(app); });
}

void confirm_close(Shell& app) {
  const std::string ok = translate(app, "backend.closeConfirmOk");
  const std::string cancel = translate(app, "backend.closeConfirmCancel");
  const std::string message = translate(app, "backend.closeConfirmMessage");
  const std::string title = translate(app, "backend.closeConfirmTitle");
  if (app.show_message_dialog(message, title, ok, cancel)) hide_to_tray(app, true);
}

void hide_to_tray(Shell& app, bool notify) {
  auto state = lifecycle(app);
  if (state->hidden_to_tray.exchange(true)) return;
  if (app.has_window(kMainWindowLabel)) {
    (void)app.hide_window(kMainWindowLabel);
    // No exit request follows a destruction that was refused, so nothing would ever clear the
    // flag and the window could never be hidden again.
    if (!app.destroy_window(kMainWindowLabel)) state->hidden_to_tray.store(false);
  }
  if (notify) {
    app.show_notification(translate(app, "backend.appTitle"),
                          translate(app, "backend.notifyMinimizedToTray"));
  }
}

void show_main_window(Shell& app) {
  auto state = lifecycle(app);
  if (state->show_in_progress.exchange(true)) return;
  if (app.has_window(kMainWindowLabel)) {
    (void)app.show_window(kMainWindowLabel);
    (void)app.focus_window(kMainWindowLabel);
  } else {
    app.spawn_thread("window-rebuild", [&app] { rebuild_main_window(app); });
  }
  state->show_in_progress.store(false);
}

void rebuild_main_window(Shell& app) {
  const auto& windows = app.context().windows;
  if (!windows.empty()) {
    if (auto built = app.build_window(windows.front()); !built) {
      app.print_stderr(rebuild_error_line(app, built.error()));
    } else {
      // Attached before the window can be seen: a close request without the handler would be
      // the shell's own close, and with no other window left that ends the program.
      attach_main_window_events(app);
      (void)app.show_window(kMainWindowLabel);
      (void)app.focus_window(kMainWindowLabel);
    }
  }
  lifecycle(app)->hidden_to_tray.store(false);
}

}  // namespace tavelin
