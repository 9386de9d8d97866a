/*
 * Builds the tray icon and routes its menu and icon events either to showing or hiding the main
 * window or to an exit request. The handlers capture the Shell by reference, so the Shell must
 * outlive the tray. toggle_main_window chooses between hide_to_tray and show_main_window from
 * whether the window exists and is visible.
 */
#include "app/tray.h"

#include "base/texts.h"
#include "app/tray_tooltip.h"
#include "app/window_lifecycle.h"
#include "os/fatal.h"

namespace tavelin {

Status build_tray_icon(Shell& app) {
  const RgbaImage& icon = app.context().default_window_icon;
  if (icon.pixels.empty()) fatal("the configuration has no default window icon for the tray");
  TrayDefinition tray;
  tray.id = std::string(kTrayId);
  tray.icon = icon;
  tray.menu = {{"toggle", translate(app, "backend.trayToggle")},
               {"quit", translate(app, "backend.trayQuit")}};
  // The left click opens no menu, which leaves the left button to the double click handled in
  // on_tray_icon_event.
  tray.menu_on_left_click = false;
  tray.on_menu_event = [&app](const std::string& item_id) { on_tray_menu_event(app, item_id); };
  tray.on_icon_event = [&app](const TrayIconEvent& event) { on_tray_icon_event(app, event); };
  return app.build_tray(tray);
}

void on_tray_menu_event(Shell& app, std::string_view item_id) {
  if (item_id == "toggle") {
    toggle_main_window(app);
  } else if (item_id == "quit") {
    app.request_exit(0);
  }
}

void on_tray_icon_event(Shell& app, const TrayIconEvent& event) {
  if (event.kind == TrayIconEvent::Kind::DoubleClick &&
      event.button == TrayIconEvent::Button::Left) {
    toggle_main_window(app);
  }
}

void toggle_main_window(Shell& app) {
  if (!app.has_window(kMainWindowLabel)) {
    show_main_window(app);
    return;
  }
  auto visible = app.is_window_visible(kMainWindowLabel);
  // A visibility query that fails counts as hidden, so the toggle then shows the window.
  if (visible && *visible) {
    hide_to_tray(app, false);
    return;
  }
  show_main_window(app);
}

}  // namespace tavelin
