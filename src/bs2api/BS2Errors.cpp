#include "bs2api/BS2Errors.h"

#include <QLocale>
#include <QTimeZone>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace bs2api {

std::optional<std::chrono::seconds> retryAfterWait(QByteArrayView value, const QDateTime &now) {
  const QByteArray text = value.trimmed().toByteArray();
  if (text.isEmpty())
    return std::nullopt;
  if (std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    // Beyond a day's digits nothing changes: the wait is capped well below.
    if (text.size() > 9)
      return kMaxRetryAfter;
    return std::min(std::chrono::seconds(text.toLongLong()), kMaxRetryAfter);
  }
  // The HTTP date (IMF-fixdate), always in GMT and with English names.
  QDateTime at = QLocale::c().toDateTime(QString::fromLatin1(text), u"ddd, dd MMM yyyy HH:mm:ss 'GMT'"_s);
  if (!at.isValid())
    return std::nullopt;
  at.setTimeZone(QTimeZone::utc());
  const qint64 wait = now.secsTo(at);
  return std::clamp(std::chrono::seconds(wait), std::chrono::seconds(0), kMaxRetryAfter);
}

} // namespace bs2api
