/*
 * Top-level web-view windows for the program's pages. OwnPage refuses to navigate away from the
 * own origin and refuses windows opened by a page. WebWindow publishes a PageTransport on a web
 * channel as "tavelin", loads its page, and turns Qt's window events into calls of its Report
 * callback. When a new document starts, the window's request bookkeeping is switched over before
 * NewDocument is reported.
 */
#include "desktop/web/web_window.h"

#include <cmath>
#include <cstdio>

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWebChannel>
#include <QWindow>

#include "desktop/web/own_origin.h"

namespace tavelin::web {

using Kind = host_protocol::WindowReport::Kind;

bool OwnPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool) {
  // Main and sub frames meet the same rule; the navigation type and frame flag are ignored.
  if (is_own_origin(url)) return true;
  std::fprintf(stderr, "[Host] refused to leave the application for %s\n",
               url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery).toUtf8().constData());
  return false;
}

QWebEnginePage* OwnPage::createWindow(WebWindowType) {
  std::fprintf(stderr, "[Host] refused a window opened by a page\n");
  // Returning null means no window is created for the page.
  return nullptr;
}

WebWindow::WebWindow(const host_protocol::WindowCreation& creation, QWebEngineProfile* profile,
                     PageTransport::RequestHandler on_request, Report report)
    : transport_(new PageTransport(
          std::move(on_request),
          [this] {
            // The bookkeeping moves to the new document before the program hears of it.
            requests_.new_document();
            report_(Kind::NewDocument);
          },
          this)),
      channel_(new QWebChannel(this)),
      report_(std::move(report)) {
  auto* page = new OwnPage(profile, this);
  channel_->registerObject(QStringLiteral("tavelin"), transport_);
  page->setWebChannel(channel_);
  setPage(page);
  setWindowTitle(QString::fromStdString(creation.title));
  // Closing must never delete the window: WindowHost owns it through a unique_ptr.
  setAttribute(Qt::WA_DeleteOnClose, false);
  load(own_page_url(QString::fromStdString(creation.page)));
}

host_protocol::WindowState WebWindow::state() const {
  return {isMinimized(), isVisible(), isActiveWindow()};
}

void WebWindow::place(const host_protocol::WindowCreation& creation, QWidget* parent_window) {
  // Sizes arrive as doubles and are rounded, so 799.6 by 600.4 becomes 800 by 600.
  const QSize size(static_cast<int>(std::lround(creation.width)), static_cast<int>(std::lround(creation.height)));
  if (creation.min_width > 0 || creation.min_height > 0) {
    // Set when either value is positive. The other may stay 0, as in (300, 0).
    setMinimumSize(static_cast<int>(std::lround(creation.min_width)), static_cast<int>(std::lround(creation.min_height)));
  }
  if (creation.resizable) {
    resize(size);
  } else {
    // A fixed size sets both the minimum and the maximum, which overrides the minimum set above.
    setFixedSize(size);
  }
  if (creation.center) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      // Centred in the primary screen's available area: 800 by 600 in a 1920 by 1040 area at the
      // origin lands at (560, 220).
      setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, screen->availableGeometry()));
    }
  }
  if (parent_window) {
    // Kept above its parent without being owned by it: the program decides when each goes.
    winId();
    parent_window->winId();
    windowHandle()->setTransientParent(parent_window->windowHandle());
  }
}

void WebWindow::show_and_raise() {
  if (isMinimized()) {
    showNormal();
  } else {
    show();
  }
  raise();
}

void WebWindow::closeEvent(QCloseEvent* event) {
  // Ignored so that Qt neither hides nor closes the window; the program answers later with a hide
  // or destroy command.
  event->ignore();
  report_(Kind::CloseRequested);
}

void WebWindow::changeEvent(QEvent* event) {
  QWebEngineView::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange) report_(Kind::StateChanged);
  // Each activation change gives one report, Focused or Unfocused, read from isActiveWindow at
  // that moment.
  if (event->type() == QEvent::ActivationChange) report_(isActiveWindow() ? Kind::Focused : Kind::Unfocused);
}

void WebWindow::moveEvent(QMoveEvent* event) {
  QWebEngineView::moveEvent(event);
  report_(Kind::Moved);
}

void WebWindow::resizeEvent(QResizeEvent* event) {
  QWebEngineView::resizeEvent(event);
  report_(Kind::Resized);
}

void WebWindow::showEvent(QShowEvent* event) {
  QWebEngineView::showEvent(event);
  report_(Kind::Other);
}

void WebWindow::hideEvent(QHideEvent* event) {
  QWebEngineView::hideEvent(event);
  report_(Kind::Other);
}

}  // namespace tavelin::web
