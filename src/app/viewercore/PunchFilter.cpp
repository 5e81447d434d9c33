#include "app/viewercore/PunchFilter.h"

using namespace Qt::StringLiterals;

bool isAcceptedPunch(const Punch &punch, QStringView acceptedCodes, const DeviceSelection &selected) {
  if (!punch.hasOrigin())
    return false;
  if (!acceptedCodes.contains(QString(u"'"_s + *punch.code + u"'"_s)))
    return false;
  return selected && selected(*punch.deviceId).value_or(false);
}
