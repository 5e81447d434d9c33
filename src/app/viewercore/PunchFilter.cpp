#include "app/viewercore/PunchFilter.h"

#include "settings/AcceptedCodes.h"

bool isAcceptedPunch(const Punch &punch, QStringView acceptedCodes, const DeviceSelection &selected) {
  if (!punch.hasOrigin())
    return false;
  if (!AcceptedCodes(acceptedCodes).accepts(*punch.code))
    return false;
  return selected && selected(*punch.deviceId).value_or(false);
}
