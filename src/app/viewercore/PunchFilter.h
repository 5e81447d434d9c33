#pragma once

#include "app/viewercore/Punch.h"

#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

// Whether the operator selected a device: the stored "device_" + id, nullopt when never stored.
using DeviceSelection = std::function<std::optional<bool>(const QString &deviceId)>;

// An event is shown when it has a type code and a device, its code, between single quotes, occurs in
// the accepted codes text (a plain substring search) and its device is selected; an absent selection
// is not selected.
bool isAcceptedPunch(const Punch &punch, QStringView acceptedCodes, const DeviceSelection &selected);

// What the viewer does with an event: nothing, show it as a punch, or hold it as an alarm. An alarm
// is an event at a selected device whose code occurs in the alarm codes (read like the accepted
// ones); a code in both lists is an alarm. Without alarm codes this is isAcceptedPunch.
enum class EventRole { Ignored, Punch, Alarm };
EventRole eventRole(const Punch &punch, QStringView acceptedCodes, QStringView alarmCodes,
                    const DeviceSelection &selected);
