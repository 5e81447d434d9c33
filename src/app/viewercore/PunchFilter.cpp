#include "app/viewercore/PunchFilter.h"

#include "settings/AcceptedCodes.h"

namespace {

bool atSelectedDevice(const Punch &punch, const DeviceSelection &selected) {
  return selected && selected(*punch.deviceId).value_or(false);
}

} // namespace

bool isAcceptedPunch(const Punch &punch, QStringView acceptedCodes, const DeviceSelection &selected) {
  if (!punch.hasOrigin())
    return false;
  if (!AcceptedCodes(acceptedCodes).accepts(*punch.code))
    return false;
  return atSelectedDevice(punch, selected);
}

EventRole eventRole(const Punch &punch, QStringView acceptedCodes, QStringView alarmCodes,
                    const DeviceSelection &selected) {
  if (!punch.hasOrigin())
    return EventRole::Ignored;
  if (!alarmCodes.isEmpty() && AcceptedCodes(alarmCodes).accepts(*punch.code))
    return atSelectedDevice(punch, selected) ? EventRole::Alarm : EventRole::Ignored;
  return isAcceptedPunch(punch, acceptedCodes, selected) ? EventRole::Punch : EventRole::Ignored;
}
