// The registry store's start-up failure text.
#include "settings/StoreFailureText.h"

using namespace Qt::StringLiterals;

QString storeFailureText(const QString &appTitle, const QString &reason) {
  return u"\""_s + appTitle + u"\" must be executed as Administrator !\n"_s + reason;
}
