#include "bs2api/BS2Url.h"

#include "core/Exception.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace bs2api {

QString pathSegment(const QString &id) {
  if (id.isEmpty())
    throw Exception(u"An empty id names no path segment: the request is not sent"_s);
  const bool dotsOnly = id == QLatin1String(".") || id == QLatin1String("..");
  return QString::fromLatin1(QUrl::toPercentEncoding(id, QByteArray(), dotsOnly ? "." : QByteArray()));
}

void checkRequestPath(const QString &url) {
  const qsizetype scheme = url.indexOf(u"://"_s);
  const qsizetype start = url.indexOf(u'/', scheme < 0 ? 0 : scheme + 3);
  if (start < 0)
    return; // no path beyond the host
  qsizetype end = url.size();
  for (const QChar stop : {u'?', u'#'}) {
    const qsizetype at = url.indexOf(stop, start);
    if (at >= 0 && at < end)
      end = at;
  }
  const QStringView path = QStringView(url).mid(start, end - start);
  if (path.endsWith(u'/'))
    throw Exception(u"The request path \"%1\" ends in \"/\": the request is not sent"_s.arg(path));
  if (path.contains(u"//"_s))
    throw Exception(u"The request path \"%1\" holds an empty segment: the request is not sent"_s.arg(path));
}

// ":" means nothing special inside a query value, and sort orders such as "name:true" go out as written.
QString queryValue(const QString &value) { return QString::fromLatin1(QUrl::toPercentEncoding(value, ":")); }

} // namespace bs2api
