#include "desktop/notifier.h"

#include "desktop/tray_icon.h"

namespace tavelin::qt {

// Windows shows the tray icon's balloon as a toast of the program.
void notify(const std::string&, const RgbaImage&, TrayIcon* tray, const std::string& title, const std::string& body) {
  if (tray) tray->show_balloon(QString::fromStdString(title), QString::fromStdString(body));
}

}  // namespace tavelin::qt
