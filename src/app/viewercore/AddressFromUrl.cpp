#include "app/viewercore/AddressFromUrl.h"

using namespace Qt::StringLiterals;

namespace {

void removeFirst(QString &text, QStringView what) {
  const qsizetype at = text.indexOf(what, 0, Qt::CaseInsensitive);
  if (at >= 0)
    text.remove(at, what.size());
}

} // namespace

TAddressAndPort AddressFromApiUrl(const QString &apiUrl) {
  QString rest = apiUrl;
  removeFirst(rest, u"https:");
  removeFirst(rest, u"http:");
  // Only the authority counts: the path ("/api/") goes as a whole, so that a host name holding
  // "api" keeps it.
  while (rest.startsWith(u'/'))
    rest.remove(0, 1);
  const qsizetype pathStart = rest.indexOf(u'/');
  if (pathStart >= 0)
    rest.truncate(pathStart);

  // A bracketed IPv6 address keeps its colons.
  qsizetype colon = -1;
  if (rest.startsWith(u'[')) {
    const qsizetype close = rest.indexOf(u']');
    if (close >= 0)
      colon = rest.indexOf(u':', close);
  } else {
    colon = rest.indexOf(u':');
  }
  if (colon < 0)
    return {rest, {}};
  return {rest.left(colon), rest.mid(colon + 1)};
}
