#include "desktop/web/page_transport.h"

#include <cstdio>

#include <QFile>

#include "desktop/web/own_origin.h"

namespace tavelin::web {
namespace {

constexpr char kOwnPagesOnly[] =
    "if (location.protocol !== 'tavelin:' || location.host !== 'localhost') return;\n";

// Wraps Qt's web-channel client so that it stays private to the transport. `send` queues until
// the channel is up, as the page's bridge expects. A document's last messages while it goes away
// are not sure to leave it, so the next one tells the native side first that it has taken over.
constexpr char kTransportGlue[] = R"JS(
  let native = null;
  const queued = [];
  const listeners = [];
  new QWebChannel(qt.webChannelTransport, (channel) => {
    native = channel.objects.tavelin;
    native.started();
    native.message.connect((text) => { for (const listener of listeners) listener(text); });
    for (const text of queued.splice(0)) native.send(text);
  });
  Object.defineProperty(window, '__tavelinTransport', {
    value: Object.freeze({
      send(text) { if (native) native.send(String(text)); else queued.push(String(text)); },
      onMessage(callback) { listeners.push(callback); },
    }),
  });
)JS";

QString web_channel_client() {
  QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "[Host] Qt's web channel script is missing\n");
    return {};
  }
  return QString::fromUtf8(file.readAll());
}

}  // namespace

PageTransport::PageTransport(RequestHandler on_request, std::function<void()> on_document_started, QObject* parent)
    : QObject(parent), on_request_(std::move(on_request)), on_document_started_(std::move(on_document_started)) {}

void PageTransport::send(const QString& text) { on_request_(text); }

void PageTransport::started() { on_document_started_(); }

QWebEngineScript transport_script() {
  QWebEngineScript script;
  script.setName(QStringLiteral("tavelin-transport"));
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(false);
  script.setSourceCode(QStringLiteral("(function () {\n") + QString::fromUtf8(kOwnPagesOnly) + web_channel_client() +
                       QString::fromUtf8(kTransportGlue) + QStringLiteral("\n})();"));
  return script;
}

}  // namespace tavelin::web
