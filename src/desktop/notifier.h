#pragma once

#include <string>

#include "config/app_context.h"

namespace tavelin::qt {

class TrayIcon;

// Shows a notification the way the desktop can: through its notification server when there is
// one, else as the tray icon's balloon. Event loop only; failures are dropped, as callers ignore
// them.
void notify(const std::string& app_name, const RgbaImage& icon, TrayIcon* tray, const std::string& title,
            const std::string& body);

}  // namespace tavelin::qt
