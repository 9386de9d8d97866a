#pragma once

#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlSchemeHandler>

namespace tavelin::web {

// Registers the own scheme; must run before the application object exists.
void register_own_scheme();

// Answers every request to the own origin from the compiled-in assets, never from the disk.
class AssetScheme : public QWebEngineUrlSchemeHandler {
 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
  void requestStarted(QWebEngineUrlRequestJob* job) override;
};

// Stops every request that would leave the application: the pages carry all they need, so a
// request elsewhere is a fault or an attack, and the program never touches the network.
class OffOriginBlocker : public QWebEngineUrlRequestInterceptor {
 public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
  void interceptRequest(QWebEngineUrlRequestInfo& info) override;
};

}  // namespace tavelin::web
