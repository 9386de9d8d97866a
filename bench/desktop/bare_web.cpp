// A bare web-engine program: one view showing the main page, served from the same compiled-in
// assets by the window host's own scheme handler, in a named profile like the host's. What a
// single-process program would cost, against which the two-process program is measured.
#include <unistd.h>

#include <cstdlib>

#include <QApplication>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include "desktop/web/asset_scheme.h"
#include "desktop/web/own_origin.h"

int main(int argc, char** argv) {
  if (::geteuid() == 0) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  tavelin::web::register_own_scheme();
  QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);

  QWebEngineProfile profile(QStringLiteral("bench-bare-web"));
  profile.setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
  profile.installUrlSchemeHandler(tavelin::web::kScheme, new tavelin::web::AssetScheme(&profile));
  profile.setUrlRequestInterceptor(new tavelin::web::OffOriginBlocker(&profile));

  // The view, and its page with it, must go before the profile it uses.
  QWebEngineView view;
  view.setPage(new QWebEnginePage(&profile, &view));
  view.resize(950, 700);
  view.load(tavelin::web::own_page_url(QStringLiteral("index.html")));
  view.show();
  return QApplication::exec();
}
