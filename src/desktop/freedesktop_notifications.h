#pragma once

#include <QString>

#include "config/app_context.h"

namespace tavelin::qt {

// Desktop notifications over the session bus (org.freedesktop.Notifications), where Linux
// desktops show them.

// Whether a notification server is there now, or starts when called.
bool freedesktop_notifications_available();

// Sends one notification and returns without waiting for the server's answer.
bool send_freedesktop_notification(const QString& app_name, const QString& title, const QString& body,
                                   const RgbaImage& icon);

}  // namespace tavelin::qt
