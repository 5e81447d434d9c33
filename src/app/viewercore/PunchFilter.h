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
