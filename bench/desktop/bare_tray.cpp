// The smallest tray program Qt allows: an application object and a tray icon, nothing else.
// The floor against which the program's tray-only memory and idle work are measured.
#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QSystemTrayIcon>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::darkCyan);
  QSystemTrayIcon tray{QIcon(pixmap)};
  tray.show();
  return QApplication::exec();
}
