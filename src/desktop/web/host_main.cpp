// The window host: web views for the program's windows, started by the program and reached only
// through its standard input and output.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QLoggingCategory>

#include "desktop/web/asset_scheme.h"
#include "desktop/web/host_channel.h"
#include "desktop/web/window_host.h"
#include "os/paths.h"

int main(int argc, char** argv) {
  // Before anything can print: the channel leaves standard output for good.
  const int channel_fd = tavelin::web::HostChannel::take_output();
  if (::geteuid() == 0 && std::getenv("QTWEBENGINE_DISABLE_SANDBOX") == nullptr) {
    // The engine's sandbox cannot run as root; without this the engine refuses to start at all.
    std::fprintf(stderr, "[Host] running as root: the web engine's sandbox is off\n");
    ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
  }
  // The engine reports its GL set-up at every start, some twenty lines on the user's console.
  // Rules the user sets in QT_LOGGING_RULES are read after these and still win.
  QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
  tavelin::web::register_own_scheme();
  // A profile makes its default folder under the application's data folder as soon as it is made,
  // before the host can point it at the storage folder the program names. Named as the program's
  // data folder is, the application's is that folder ($XDG_DATA_HOME/com.morvek.tavelin), so
  // nothing goes to a folder of the host's own.
  QCoreApplication::setApplicationName(QString::fromUtf8(tavelin::kAppIdentifier.data(),
                                                         static_cast<qsizetype>(tavelin::kAppIdentifier.size())));
  QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  auto* channel = new tavelin::web::HostChannel(channel_fd);
  channel->setParent(&app);

  int code = 0;
  {
    tavelin::web::WindowHost host(*channel);
    QObject::connect(channel, &tavelin::web::HostChannel::lineReceived, &host,
                     [&host](const std::string& line) { host.on_line(line); });
    // Without its program the host has nothing to show. exit(), not quit(): quit() first asks the
    // windows to close, and every window here refuses that, so the host would stay on screen.
    QObject::connect(channel, &tavelin::web::HostChannel::closed, &app, [] { QApplication::exit(0); });
    code = QApplication::exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return code;
}
