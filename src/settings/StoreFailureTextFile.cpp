// The file store's start-up failure text. Running as another user (root) would not help here and
// would leave settings that the operator cannot write, so it says what failed and where.
#include "settings/StoreFailureText.h"

using namespace Qt::StringLiterals;

QString storeFailureText(const QString &appTitle, const QString &reason) {
  return u"\""_s + appTitle + u"\" cannot open its settings store.\n"_s + reason;
}
