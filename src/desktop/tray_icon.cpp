/*
 * Builds a system tray icon from a TrayDefinition and turns Qt's menu and activation signals into
 * calls of the definition's own callbacks. The constructor makes one menu action per menu item and
 * then shows the icon. on_activated turns each activation reason into an icon event made of a kind
 * and a button.
 */
#include "desktop/tray_icon.h"

#include <cstdio>

#include "desktop/qt_image.h"

namespace tavelin::qt {

TrayIcon::TrayIcon(TrayDefinition definition) : definition_(std::move(definition)) {
  for (const TrayMenuItem& item : definition_.menu) {
    QAction* action = menu_.addAction(QString::fromStdString(item.text));
    // The id is copied into the lambda. The callback is looked up at each trigger, so an empty one
    // simply drops the event.
    connect(action, &QAction::triggered, this, [this, id = item.id] {
      if (definition_.on_menu_event) definition_.on_menu_event(id);
    });
  }
  icon_.setIcon(icon_of(definition_.icon));
  // The platform opens this menu on a right click only; a left click is an icon event.
  icon_.setContextMenu(&menu_);
  connect(&icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    on_activated(reason);
  });
  if (!QSystemTrayIcon::isSystemTrayAvailable()) {
    // Only a notice: the icon is shown all the same.
    std::fprintf(stderr, "[Tray] no system tray is available now; the icon appears when one is\n");
  }
  icon_.show();
}

void TrayIcon::show_balloon(const QString& title, const QString& body) {
  icon_.showMessage(title, body, icon_.icon());
}

void TrayIcon::on_activated(QSystemTrayIcon::ActivationReason reason) {
  if (!definition_.on_icon_event) return;
  using Kind = TrayIconEvent::Kind;
  using Button = TrayIconEvent::Button;
  switch (reason) {
    case QSystemTrayIcon::DoubleClick: definition_.on_icon_event({Kind::DoubleClick, Button::Left}); break;
    case QSystemTrayIcon::Trigger: definition_.on_icon_event({Kind::Click, Button::Left}); break;
    case QSystemTrayIcon::MiddleClick: definition_.on_icon_event({Kind::Click, Button::Middle}); break;
    case QSystemTrayIcon::Context: definition_.on_icon_event({Kind::Click, Button::Right}); break;
    // Unknown reasons reach no callback at all.
    case QSystemTrayIcon::Unknown: break;
  }
}

}  // namespace tavelin::qt
