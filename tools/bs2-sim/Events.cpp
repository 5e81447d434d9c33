#include "Simulator.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

namespace bs2sim {

QByteArray punchEvent(QString userId, QString deviceId, int eventCode, QString userName, QString deviceName) {
  const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
  const QString id = QString::number(QRandomGenerator::global()->bounded(1, 1'000'000'000));
  QJsonObject event{
      {QStringLiteral("id"), id},
      {QStringLiteral("index"), id},
      {QStringLiteral("server_datetime"), now},
      {QStringLiteral("datetime"), now},
      {QStringLiteral("device_id"),
       QJsonObject{{QStringLiteral("id"), deviceId}, {QStringLiteral("name"), deviceName}}},
      {QStringLiteral("event_type_id"), QJsonObject{{QStringLiteral("code"), QString::number(eventCode)}}},
      {QStringLiteral("tna_key"), QStringLiteral("0")},
      {QStringLiteral("is_dst"), QStringLiteral("0")},
      {QStringLiteral("timezone"), QJsonObject{{QStringLiteral("half"), QStringLiteral("0")},
                                               {QStringLiteral("hour"), QStringLiteral("0")},
                                               {QStringLiteral("negative"), QStringLiteral("0")}}},
      {QStringLiteral("user_update_by_device"), QStringLiteral("false")},
      {QStringLiteral("hint"), QString()},
  };
  if (!userId.isEmpty())
    event.insert(QStringLiteral("user_id"),
                 QJsonObject{{QStringLiteral("user_id"), userId}, {QStringLiteral("name"), userName}});
  return QJsonDocument(QJsonObject{{QStringLiteral("Event"), event}}).toJson(QJsonDocument::Compact);
}

} // namespace bs2sim
