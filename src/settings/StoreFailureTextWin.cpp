// The registry store's start-up failure text. The settings are the current user's own key, so when
// its permissions refuse this user, starting the program as Administrator does not mend them: the
// text says so after the system's reason.
#include "settings/StoreFailureText.h"

using namespace Qt::StringLiterals;

QString storeFailureText(const QString &appTitle, const QString &reason) {
  return u"\""_s + appTitle + u"\" must be executed as Administrator !\n"_s + reason +
         u"\n\nThe settings are a registry key of the current user (HKEY_CURRENT_USER). If the system "
         u"refuses access to it, running as Administrator does not help: that key's permissions must "
         u"give this user full control (regedit, the key's Permissions)."_s;
}
