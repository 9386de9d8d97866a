#pragma once

#include <string_view>

#include "os/result.h"
#include "shell/shell.h"
#include "shell/window_events.h"

namespace tavelin {

// Builds the tray icon "main" with its two-item menu, the texts looked up once in the language
// stored now. A configuration without a default window icon is fatal.
Status build_tray_icon(Shell& app);

// "toggle" shows or hides the main window, "quit" asks to end the program with code 0.
void on_tray_menu_event(Shell& app, std::string_view item_id);

// A double click of the left button toggles the main window; every other event is ignored.
void on_tray_icon_event(Shell& app, const TrayIconEvent& event);

// Hides a visible main window without a notification, else shows it (building it again when
// it was destroyed).
void toggle_main_window(Shell& app);

}  // namespace tavelin
