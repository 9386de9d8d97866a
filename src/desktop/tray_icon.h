#pragma once

#include <string>

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

#include "shell/window_events.h"

namespace tavelin::qt {

// The tray icon with its menu. Lives on the event loop; its handlers run there.
class TrayIcon : public QObject {
 public:
  explicit TrayIcon(TrayDefinition definition);

  const std::string& id() const { return definition_.id; }
  void set_tooltip(const QString& text) { icon_.setToolTip(text); }
  QString tooltip() const { return icon_.toolTip(); }
  // The icon's own balloon: the notification of last resort.
  void show_balloon(const QString& title, const QString& body);
  void remove() { icon_.hide(); }

 private:
  void on_activated(QSystemTrayIcon::ActivationReason reason);

  TrayDefinition definition_;
  QMenu menu_;
  QSystemTrayIcon icon_;
};

}  // namespace tavelin::qt
