/*
 * Runs once when the event loop is ready. It wires the tooltip refresh, the restored schedule, the
 * main-window events and the first show, then builds the tray and sets its first tooltip.
 */
#include "app/setup_app.h"

#include <algorithm>

#include "app/tray.h"
#include "app/tray_tooltip.h"
#include "app/window_lifecycle.h"
#include "base/texts.h"
#include "scheduler/scheduler_state.h"

namespace tavelin {

bool has_minimized_flag(const std::vector<std::string>& args) {
  return std::ranges::any_of(args, [](const std::string& arg) { return arg == kMinimizedFlag; });
}

Status setup_app(Shell& app) {
  // Before anything can print: a print's watcher refreshes the tooltip through this hook.
  manage_tray_tooltip_refresh(app);
  // The schedule is restored before the tray is built, so the first tooltip already shows whether
  // the timer runs.
  restore_scheduler(app);
  if (app.has_window(kMainWindowLabel)) attach_main_window_events(app);

  if (has_minimized_flag(app.command_line_args())) {
    app.show_notification(translate(app, "backend.appTitle"),
                          translate(app, "backend.notifyStartedInBackground"));
  } else if (app.has_window(kMainWindowLabel)) {
    (void)app.show_window(kMainWindowLabel);
    (void)app.focus_window(kMainWindowLabel);
  }

  // If the tray cannot be built, setup stops with that error and the tooltip is never set.
  if (auto built = build_tray_icon(app); !built) return built;
  update_tray_tooltip(app);
  return {};
}

}  // namespace tavelin
