#include "app/viewercore/PunchFilter.h"

#include "app/viewercore/EventMembers.h"

using namespace Qt::StringLiterals;

std::optional<PunchOrigin> punchOrigin(const json::Value &event) {
  std::optional<QString> code = eventText(event, "event_type_id.code");
  std::optional<QString> deviceId = eventText(event, "device_id.id");
  if (!code || !deviceId)
    return std::nullopt;
  return PunchOrigin{std::move(*code), std::move(*deviceId)};
}

bool isAcceptedPunch(const PunchOrigin &origin, QStringView acceptedCodes, const DeviceSelection &selected) {
  if (!acceptedCodes.contains(QString(u"'"_s + origin.code + u"'"_s)))
    return false;
  return selected && selected(origin.deviceId).value_or(false);
}

bool isAcceptedPunch(const json::Value &event, QStringView acceptedCodes, const DeviceSelection &selected) {
  const std::optional<PunchOrigin> origin = punchOrigin(event);
  return origin && isAcceptedPunch(*origin, acceptedCodes, selected);
}
