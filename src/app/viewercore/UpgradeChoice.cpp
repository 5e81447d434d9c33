#include "app/viewercore/UpgradeChoice.h"

#include "update/ReleaseText.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// A "?" inside an address ("...?v=1.3") asks nothing: addresses, bracketed or bare, are left out.
bool asks(const QString &text) {
  static const QRegularExpression addresses(uR"(\[https?://[^\]]*\]?|https?://\S*)"_s,
                                            QRegularExpression::CaseInsensitiveOption);
  QString words = text;
  words.remove(addresses);
  return words.contains(u'?');
}

} // namespace

UpgradeChoice upgradeChoice(const QString &shownText) {
  if (asks(shownText))
    return {u"Yes"_s, u"Cancel"_s, true};
  if (update::DownloadAddress(shownText))
    return {u"Open the download page"_s, u"Close"_s, true};
  return {QString(), u"Close"_s, false};
}

QString downloadNotOpenedText(const QString &address) {
  return u"The download page could not be opened (no web browser answered). Open this address in a "
         u"browser to get the new version; the program goes on running:\n\n"_s +
         address;
}
