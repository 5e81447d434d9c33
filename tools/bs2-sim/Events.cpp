#include "Events.h"

#include "AdminData.h"
#include "Shapes.h"
#include "Simulator.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QRandomGenerator>

#include <algorithm>

namespace bs2sim {

QByteArray punchEventJson(const PunchParts &parts) {
  const QDateTime at = parts.at.isValid() ? parts.at.toUTC() : QDateTime::currentDateTimeUtc();
  const QString when = serverDateTime(at);
  const QString id =
      parts.id.isEmpty() ? QString::number(QRandomGenerator::global()->bounded(1, 1'000'000'000)) : parts.id;
  // The server's ordering mark: the moment's digits to the millisecond, then the device.
  const bool numericDevice =
      !parts.deviceId.isEmpty() &&
      std::all_of(parts.deviceId.begin(), parts.deviceId.end(), [](QChar c) { return c.isDigit(); });
  const QString hint =
      at.toString(QStringLiteral("yyyyMMddHHmmsszzz")) + (numericDevice ? parts.deviceId : QString());
  QJsonObject event{
      {QStringLiteral("id"), id},
      {QStringLiteral("index"), parts.index.isEmpty() ? id : parts.index},
      {QStringLiteral("server_datetime"), when},
      {QStringLiteral("datetime"), when},
      {QStringLiteral("device_id"),
       QJsonObject{{QStringLiteral("id"), parts.deviceId}, {QStringLiteral("name"), parts.deviceName}}},
      {QStringLiteral("event_type_id"), eventTypeMember(parts.eventCode, parts.eventType)},
      {QStringLiteral("tna_key"), QStringLiteral("0")},
      {QStringLiteral("is_dst"), QStringLiteral("0")},
      {QStringLiteral("timezone"), QJsonObject{{QStringLiteral("half"), QStringLiteral("0")},
                                               {QStringLiteral("hour"), QStringLiteral("0")},
                                               {QStringLiteral("negative"), QStringLiteral("0")}}},
      {QStringLiteral("user_update_by_device"), QStringLiteral("false")},
      {QStringLiteral("hint"), hint},
      {QStringLiteral("parameter"), QStringLiteral("0")},
      {QStringLiteral("image_id"),
       QJsonObject{{QStringLiteral("image_data"), QString()}, {QStringLiteral("image_type"), QString()}}},
  };
  if (!parts.userId.isEmpty()) {
    event.insert(QStringLiteral("user_id"), eventUser(parts.userId, parts.userName, parts.photoExists));
    event.insert(QStringLiteral("user_id_name"), userIdName(parts.userId, parts.userName));
    if (!parts.userGroup.isEmpty())
      event.insert(QStringLiteral("user_group_id"), parts.userGroup);
  }
  return QJsonDocument(QJsonObject{{QStringLiteral("Event"), event}}).toJson(QJsonDocument::Compact);
}

QByteArray punchEvent(QString userId, QString deviceId, int eventCode, QString userName, QString deviceName) {
  PunchParts parts;
  parts.userId = std::move(userId);
  parts.userName = std::move(userName);
  parts.deviceId = std::move(deviceId);
  parts.deviceName = std::move(deviceName);
  parts.eventCode = eventCode;
  static const QList<QJsonObject> catalogue = AdminData::defaultEventTypes();
  parts.eventType = AdminData::findEventType(catalogue, eventCode);
  return punchEventJson(parts);
}

} // namespace bs2sim
