#include "app/viewercore/PunchesHint.h"

#include "settings/AcceptedCodes.h"

using namespace Qt::StringLiterals;

std::optional<QString> noAcceptedTypesHint(QStringView acceptedCodes) {
  if (AcceptedCodes(acceptedCodes).acceptsAny())
    return std::nullopt;
  return u"No event type is accepted yet: an administrator chooses them with \"vistrel-settings punches\""_s;
}
