#pragma once

#include "json/JsonValue.h"

#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

// Where an event comes from: its type code and its device. An event without either is never shown.
struct PunchOrigin {
  QString code;
  QString deviceId;
};

// The origin of the member object "Event" of a channel message; nullopt when a member is missing.
std::optional<PunchOrigin> punchOrigin(const json::Value &event);

// Whether the operator selected a device: the stored "device_" + id, nullopt when never stored.
using DeviceSelection = std::function<std::optional<bool>(const QString &deviceId)>;

// An event is shown when its code, between single quotes, occurs in the accepted codes text (a plain
// substring search) and its device is selected; an absent selection is not selected.
bool isAcceptedPunch(const PunchOrigin &origin, QStringView acceptedCodes, const DeviceSelection &selected);
bool isAcceptedPunch(const json::Value &event, QStringView acceptedCodes, const DeviceSelection &selected);
