/*
 * Sends a notification through the desktop notification service when one is available, else as the
 * tray balloon, else only logs the title to stderr.
 */
#include "desktop/notifier.h"

#include <cstdio>

#include "desktop/freedesktop_notifications.h"
#include "desktop/tray_icon.h"

namespace tavelin::qt {

void notify(const std::string& app_name, const RgbaImage& icon, TrayIcon* tray, const std::string& title,
            const std::string& body) {
  const QString title_text = QString::fromStdString(title);
  const QString body_text = QString::fromStdString(body);
  // A failed send also falls through to the balloon, not only an absent service.
  if (freedesktop_notifications_available() &&
      send_freedesktop_notification(QString::fromStdString(app_name), title_text, body_text, icon)) {
    return;
  }
  if (tray) {
    tray->show_balloon(title_text, body_text);
    return;
  }
  std::fprintf(stderr, "[Shell] no way to show the notification \"%s\"\n", title.c_str());
}

}  // namespace tavelin::qt
