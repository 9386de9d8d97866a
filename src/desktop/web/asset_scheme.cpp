/*
 * Registers the application's own URL scheme and serves its pages. AssetScheme answers GET
 * requests on the own host with what serve_asset returns. OffOriginBlocker cancels any request
 * whose scheme is neither the own one, blob nor data.
 */
#include "desktop/web/asset_scheme.h"

#include <cstdio>

#include <QBuffer>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "assets/assets.h"
#include "desktop/web/own_origin.h"

namespace tavelin::web {

void register_own_scheme() {
  QWebEngineUrlScheme scheme(kScheme);
  // A host gives the pages a real origin of their own, which local storage needs; secure, so
  // that the pages get the APIs of a secure context.
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled |
                  QWebEngineUrlScheme::LocalAccessAllowed);
  QWebEngineUrlScheme::registerScheme(scheme);
}

void AssetScheme::requestStarted(QWebEngineUrlRequestJob* job) {
  const QUrl url = job->requestUrl();
  if (job->requestMethod() != "GET" || url.host() != QLatin1String(kHost)) {
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  // The path is passed still percent-encoded, so /a%20b.html arrives as written.
  ServedAsset asset = serve_asset(url.path(QUrl::FullyEncoded).toStdString());
  // The buffer is a child of the job, so it lasts while the job reads it and is deleted with the
  // job.
  auto* body = new QBuffer(job);
  body->setData(QByteArray::fromStdString(asset.bytes));
  body->open(QIODevice::ReadOnly);
  job->reply(QByteArray::fromStdString(asset.content_type), body);
}

void OffOriginBlocker::interceptRequest(QWebEngineUrlRequestInfo& info) {
  const QString scheme = info.requestUrl().scheme();
  if (scheme == QLatin1String(kScheme) || scheme == QLatin1String("blob") ||
      scheme == QLatin1String("data")) {
    return;
  }
  std::fprintf(stderr, "[Host] blocked a request to %s\n",
               info.requestUrl().toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery).toUtf8().constData());
  info.block(true);
}

}  // namespace tavelin::web
