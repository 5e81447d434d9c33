#include "app/viewercore/UpgradeChoice.h"

#include "update/ReleaseText.h"

using namespace Qt::StringLiterals;

UpgradeChoice upgradeChoice(const QString &shownText) {
  if (shownText.contains(u'?'))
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
