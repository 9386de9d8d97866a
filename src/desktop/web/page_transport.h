#pragma once

#include <functional>
#include <string>

#include <QObject>
#include <QString>
#include <QWebEngineScript>

namespace tavelin::web {

// The native end of `window.__tavelinTransport`, published to the page over a web channel as
// the object "tavelin". The page's texts go to `on_request`; `deliver` hands a text to the page.
// Each document's transport says `started` once, before any text of its own: what arrives after
// it is the new document's, whatever the old one sent is in before it.
class PageTransport : public QObject {
  Q_OBJECT
 public:
  using RequestHandler = std::function<void(const QString& text)>;
  PageTransport(RequestHandler on_request, std::function<void()> on_document_started, QObject* parent);

  Q_INVOKABLE void send(const QString& text);
  Q_INVOKABLE void started();
  void deliver(const QString& text) { emit message(text); }

 signals:
  void message(const QString& text);

 private:
  RequestHandler on_request_;
  std::function<void()> on_document_started_;
};

// The script that defines `window.__tavelinTransport` at document creation, before any of the
// page's own scripts run. It does nothing on a page of another origin.
QWebEngineScript transport_script();

}  // namespace tavelin::web
