#pragma once

#include <QUrl>

namespace tavelin::web {

// The application's own origin. Local storage belongs to an origin, so these never change:
// a new scheme or host would start every user with empty page settings.
inline constexpr char kScheme[] = "tavelin";
inline constexpr char kHost[] = "localhost";

inline bool is_own_origin(const QUrl& url) {
  return url.scheme() == QLatin1String(kScheme) && url.host() == QLatin1String(kHost);
}

// The address of a page of the compiled-in assets ("index.html", "settings.html").
inline QUrl own_page_url(const QString& page) {
  QUrl url;
  url.setScheme(QLatin1String(kScheme));
  url.setHost(QLatin1String(kHost));
  url.setPath(QLatin1Char('/') + page);
  return url;
}

}  // namespace tavelin::web
