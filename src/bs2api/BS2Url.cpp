#include "bs2api/BS2Url.h"

#include <QUrl>

namespace bs2api {

QString pathSegment(const QString &id) {
  const bool dotsOnly = id == QLatin1String(".") || id == QLatin1String("..");
  return QString::fromLatin1(QUrl::toPercentEncoding(id, QByteArray(), dotsOnly ? "." : QByteArray()));
}

// ":" means nothing special inside a query value, and sort orders such as "name:true" go out as written.
QString queryValue(const QString &value) { return QString::fromLatin1(QUrl::toPercentEncoding(value, ":")); }

} // namespace bs2api
