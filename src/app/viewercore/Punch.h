#pragma once

#include "json/JsonValue.h"

#include <QDateTime>
#include <QString>

#include <optional>

// One event of the feed (or one row of the event log) as the viewer uses it, read once where it
// enters the program. Members the event lacks stay absent: what the page shows depends on it.
struct Punch {
  std::optional<QString> code;            // "event_type_id.code"
  std::optional<QString> typeName;        // "event_type_id.name"
  std::optional<QString> typeDescription; // "event_type_id.description"
  std::optional<QString> deviceId;        // "device_id.id"
  std::optional<QString> deviceName;      // "device_id.name"
  // "user_id.user_id"; absent (or empty, which names nobody) for an event without a person.
  std::optional<QString> userId;
  QString userName; // "user_id.name", the person as the event names them
  // When it happened on the server's clock: "server_datetime", else "datetime"; invalid when
  // neither reads.
  QDateTime time;
  // The same event whether the feed sent it or the log listed it (punchKey of "id" and "datetime").
  QString key;

  // Both a type code and a device: anything less is never shown.
  bool hasOrigin() const { return code.has_value() && deviceId.has_value(); }
};

// An event's identity from its "id" and its "datetime" (log ids restart, so the time is part of it;
// an id of digits counts by its value, as the log's records keep it). Without an id: the time, device,
// person and type; without a time either, empty: such an event cannot be told from another.
QString punchKey(const QString &id, const QDateTime &datetime, const QString &deviceId, const QString &userId,
                 const QString &code);

// The event object itself ("Event" of a feed message, or an event-log row).
Punch punchFromEvent(const json::Value &event);
// A feed message: its member "Event"; nullopt for a message without one.
std::optional<Punch> punchFromMessage(const std::optional<json::Value> &message);

// "Name (Id. 7)", "(Id. 7)" without a name: the one way a person is written on the page and in lists.
QString personLine(const QString &name, const QString &id);

// A server date-time as sent ("2026-12-19T07:30:00.00Z", any ISO 8601 form, or milliseconds since
// 1970); invalid when it is neither.
QDateTime serverDateTime(const QString &text);
