#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

namespace bs2sim {

// What a WebSocket punch event is made of. An empty userId gives a device event without "user_id".
struct PunchParts {
  QString userId;
  QString userName;
  bool photoExists = true;
  QJsonObject userGroup; // {"id", "name"}; no "user_group_id" member when empty
  QString deviceId;
  QString deviceName;
  int eventCode = 4867;
  QJsonObject eventType; // the catalogue row of the code; empty texts when unknown
  QDateTime at;          // when it happened; now when not valid
  QString id;            // the event log's id; a random one when empty
  QString index;         // the log's running number; the id when empty
};

// {"Event": {...}} as the server sends it on the event WebSocket, dated parts.at.
QByteArray punchEventJson(const PunchParts &parts);

} // namespace bs2sim
