#include "app/viewercore/PunchesHint.h"

#include "app/viewercore/AcceptedCodes.h"

using namespace Qt::StringLiterals;

std::optional<QString> noAcceptedTypesHint(QStringView acceptedCodes) {
  if (AcceptedCodes(acceptedCodes).acceptsAny())
    return std::nullopt;
  return u"No event type is accepted yet: an administrator chooses them with \"vistrel-settings punches\""_s;
}
