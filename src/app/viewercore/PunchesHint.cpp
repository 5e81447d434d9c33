#include "app/viewercore/PunchesHint.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

std::optional<QString> noAcceptedTypesHint(QStringView acceptedCodes) {
  // A code between single quotes; separators and blanks are not codes ("'',''" accepts nothing).
  static const QRegularExpression quotedCode(u"'[^'\\s,;]+'"_s);
  if (quotedCode.match(acceptedCodes.toString()).hasMatch())
    return std::nullopt;
  return u"No event type is accepted yet: an administrator chooses them with \"vistrel-settings punches\""_s;
}
