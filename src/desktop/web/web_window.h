#pragma once

#include <functional>

#include <QWebEnginePage>
#include <QWebEngineView>

#include "desktop/document_requests.h"
#include "desktop/host_protocol.h"
#include "desktop/web/page_transport.h"

class QWebChannel;

namespace tavelin::web {

// A page that stays on the application's own origin and opens no windows of its own.
class OwnPage : public QWebEnginePage {
 public:
  using QWebEnginePage::QWebEnginePage;

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) override;
  QWebEnginePage* createWindow(WebWindowType type) override;
};

// One window of the program: a web view as a top-level window. It never closes itself: a close
// request is refused and reported, and the program decides.
class WebWindow : public QWebEngineView {
 public:
  using Report = std::function<void(host_protocol::WindowReport::Kind)>;

  WebWindow(const host_protocol::WindowCreation& creation, QWebEngineProfile* profile,
            PageTransport::RequestHandler on_request, Report report);

  host_protocol::WindowState state() const;
  void deliver(const QString& text) { transport_->deliver(text); }
  host_protocol::DocumentRequests& requests() { return requests_; }
  void place(const host_protocol::WindowCreation& creation, QWidget* parent_window);
  void show_and_raise();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  PageTransport* transport_;
  QWebChannel* channel_;
  Report report_;
  host_protocol::DocumentRequests requests_;
};

}  // namespace tavelin::web
