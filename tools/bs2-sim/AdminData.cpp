#include "AdminData.h"

#include "Model.h"
#include "Shapes.h"
#include "core/Exception.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QSet>

#include <cmath>

namespace bs2sim {
namespace {

const QByteArray kDefaults = QByteArrayLiteral(R"json({
  "user_groups": [
    {"id": "1", "name": "All Users", "depth": "0"},
    {"id": "1002", "name": "Staff", "depth": "1", "parent_id": {"id": "1", "name": "All Users"}},
    {"id": "1003", "name": "Maintenance", "depth": "1", "parent_id": {"id": "1", "name": "All Users"}},
    {"id": "1004", "name": "Visitors", "depth": "1", "parent_id": {"id": "1", "name": "All Users"}}
  ],
  "custom_fields": [
    {"id": "1", "name": "Badge", "type": "0"},
    {"id": "2", "name": "Plate", "type": "0"},
    {"id": "3", "name": "Shift", "type": "1"}
  ],
  "cards": [
    {"id": "1", "card_id": "1001", "display_card_id": "1001", "status": "1", "is_blocked": "false",
     "is_assigned": "true", "mobile_card": "false", "card_type": {"id": "0", "name": "CSN", "type": "1"},
     "user_id": {"user_id": "2", "name": "Anna Puig"}},
    {"id": "2", "card_id": "1002", "display_card_id": "1002", "status": "1", "is_blocked": "false",
     "is_assigned": "false", "mobile_card": "false", "card_type": {"id": "0", "name": "CSN", "type": "1"}},
    {"id": "3", "card_id": "0123", "display_card_id": "0123", "status": "1", "is_blocked": "true",
     "is_assigned": "false", "mobile_card": "false", "card_type": {"id": "1", "name": "WIEGAND", "type": "1"},
     "wiegand_format_id": {"id": "0"}}
  ],
  "doors": [
    {"id": "1", "name": "Main Entrance Door", "door_group_id": {"id": "1", "name": "All Doors"}},
    {"id": "2", "name": "Warehouse Door", "door_group_id": {"id": "1", "name": "All Doors"}},
    {"id": "5", "name": "Archive Room", "door_group_id": {"id": "2", "name": "Offices"}}
  ],
  "event_types": [
    {"code": "4865", "name": "Verify success (card)", "description": "1:1 authentication succeeded",
     "enable_alert": "false", "alertable": "false", "alert_name": "", "alert_message": ""},
    {"code": "4867", "name": "Identify success (face)", "description": "1:N authentication succeeded",
     "enable_alert": "false", "alertable": "false", "alert_name": "", "alert_message": ""},
    {"code": "6400", "name": "Access denied", "description": "Authentication failed",
     "enable_alert": "true", "alertable": "true", "alert_name": "Access denied",
     "alert_message": "Access was denied at the device"},
    {"code": "20480", "name": "Door opened", "description": "The door was opened",
     "enable_alert": "false", "alertable": "true", "alert_name": "", "alert_message": ""},
    {"code": "20736", "name": "Door closed", "description": "The door was closed",
     "enable_alert": "false", "alertable": "true", "alert_name": "", "alert_message": ""},
    {"code": "21504", "name": "Door forced open", "description": "Opened without a grant",
     "enable_alert": "true", "alertable": "true", "alert_name": "Forced open",
     "alert_message": "The door was forced open"}
  ],
  "wiegand_formats": [
    {"id": "0", "name": "26 bit standard", "description": "8-bit facility code, 16-bit card number", "length": "26"},
    {"id": "1", "name": "35 bit corporate", "description": "12-bit company code, 20-bit card number", "length": "35"},
    {"id": "2", "name": "37 bit", "description": "19-bit card number with parity", "length": "37"}
  ]
})json");

QList<QJsonObject> objects(const QJsonObject &root, const QString &key, const QString &origin) {
  const QJsonValue value = root.value(key);
  if (value.isUndefined())
    return {};
  if (!value.isArray())
    throw Exception(QStringLiteral("Fixture ") + origin + QStringLiteral(": \"") + key +
                    QStringLiteral("\" must be an array"));
  QList<QJsonObject> rows;
  const QJsonArray array = value.toArray();
  for (qsizetype i = 0; i < array.size(); ++i) {
    if (!array.at(i).isObject())
      throw Exception(QStringLiteral("Fixture ") + origin + QStringLiteral(": ") + key + QStringLiteral("[") +
                      QString::number(i) + QStringLiteral("] is not an object"));
    rows.append(array.at(i).toObject());
  }
  return rows;
}

// A day of punches at the model's first devices, one door event in six.
QList<QJsonObject> defaultEvents(const Model &model) {
  QList<QJsonObject> events;
  if (model.devices.isEmpty())
    return events;
  const QDateTime first(QDate(2026, 12, 19), QTime(7, 30), Qt::UTC);
  static const char *const kCodes[] = {"4867", "4865", "4867", "6400"};
  for (int i = 0; i < 24; ++i) {
    const QDateTime at = first.addSecs(i * 20 * 60);
    const QJsonObject &device = model.devices.at(i % std::min<qsizetype>(3, model.devices.size()));
    QJsonObject event{
        {QStringLiteral("id"), QString::number(i + 1)},
        {QStringLiteral("index"), QString::number(i + 1)},
        {QStringLiteral("datetime"), serverDateTime(at)},
        {QStringLiteral("server_datetime"), serverDateTime(at.addSecs(1))},
        {QStringLiteral("hint"), QString::number(1766130000000LL + i)},
        {QStringLiteral("device_id"),
         QJsonObject{{QStringLiteral("id"), memberText(device, QStringLiteral("id"))},
                     {QStringLiteral("name"), memberText(device, QStringLiteral("name"))}}},
        {QStringLiteral("timezone"), QJsonObject{{QStringLiteral("hour"), QStringLiteral("1")},
                                                 {QStringLiteral("half"), QStringLiteral("0")},
                                                 {QStringLiteral("negative"), QStringLiteral("0")}}},
        {QStringLiteral("is_dst"), QStringLiteral("0")},
        {QStringLiteral("tna_key"), QString::number(i % 2)},
        {QStringLiteral("user_update_by_device"), QStringLiteral("false")},
        {QStringLiteral("parameter"), QStringLiteral("0")},
    };
    if (i % 6 == 5 || model.users.isEmpty()) {
      event.insert(QStringLiteral("event_type_id"),
                   QJsonObject{{QStringLiteral("code"), QStringLiteral("20480")}});
    } else {
      const SimUser &user = model.users.at(i % model.users.size());
      const QJsonObject group = user.fields.value(QStringLiteral("user_group_id")).toObject();
      event.insert(QStringLiteral("event_type_id"),
                   QJsonObject{{QStringLiteral("code"), QLatin1String(kCodes[i % 4])}});
      event.insert(QStringLiteral("user_id"),
                   eventUser(user.id(), user.name(), user.photo.kind != PhotoSource::Kind::None));
      event.insert(QStringLiteral("user_id_name"), userIdName(user.id(), user.name()));
      if (!group.isEmpty())
        event.insert(QStringLiteral("user_group_id"), group);
    }
    events.append(event);
  }
  return events;
}

} // namespace

AdminData AdminData::fromJson(const QJsonObject &root, const QString &origin) {
  AdminData data;
  data.groups = objects(root, QStringLiteral("user_groups"), origin);
  data.customFields = objects(root, QStringLiteral("custom_fields"), origin);
  data.cards = objects(root, QStringLiteral("cards"), origin);
  data.events = objects(root, QStringLiteral("events"), origin);
  data.doors = objects(root, QStringLiteral("doors"), origin);
  data.eventTypes = objects(root, QStringLiteral("event_types"), origin);
  data.wiegandFormats = objects(root, QStringLiteral("wiegand_formats"), origin);
  return data;
}

QList<QJsonObject> AdminData::defaultEventTypes() {
  return objects(QJsonDocument::fromJson(kDefaults).object(), QStringLiteral("event_types"),
                 QStringLiteral("(built-in)"));
}

QJsonObject AdminData::findEventType(const QList<QJsonObject> &catalogue, int code) {
  for (const QJsonObject &row : catalogue)
    if (memberText(row, QStringLiteral("code")) == QString::number(code))
      return row;
  return {};
}

AdminData AdminData::defaults(const Model &model) {
  AdminData data = fromJson(QJsonDocument::fromJson(kDefaults).object(), QStringLiteral("(built-in)"));
  data.events = defaultEvents(model);
  return data;
}

const QJsonObject *AdminData::findGroup(const QString &id) const {
  for (const QJsonObject &group : groups)
    if (memberText(group, QStringLiteral("id")) == id)
      return &group;
  return nullptr;
}

QJsonObject *AdminData::findCard(const QString &id) {
  for (QJsonObject &card : cards)
    if (memberText(card, QStringLiteral("id")) == id)
      return &card;
  return nullptr;
}

QStringList AdminData::groupAndDescendants(const QString &id) const {
  QStringList found{id};
  // Breadth first over the parent links; a loop in the data cannot make it run forever.
  for (qsizetype i = 0; i < found.size(); ++i) {
    for (const QJsonObject &group : groups) {
      const QString child = memberText(group, QStringLiteral("id"));
      const QString parent =
          scalarText(group.value(QStringLiteral("parent_id")).toObject().value(QStringLiteral("id")));
      if (parent == found.at(i) && child != parent && !found.contains(child))
        found.append(child);
    }
  }
  return found;
}

void AdminData::replaceCards(int count) {
  cards.clear();
  cards.reserve(count);
  for (int i = 1; i <= count; ++i) {
    const QString number = QString::number(i);
    cards.append(QJsonObject{
        {QStringLiteral("id"), number},
        {QStringLiteral("card_id"), number},
        {QStringLiteral("display_card_id"), number},
        {QStringLiteral("status"), QStringLiteral("1")},
        {QStringLiteral("is_blocked"), QStringLiteral("false")},
        {QStringLiteral("is_assigned"), QStringLiteral("false")},
        {QStringLiteral("mobile_card"), QStringLiteral("false")},
        {QStringLiteral("card_type"), QJsonObject{{QStringLiteral("id"), QStringLiteral("0")},
                                                  {QStringLiteral("name"), QStringLiteral("CSN")},
                                                  {QStringLiteral("type"), QStringLiteral("1")}}},
    });
  }
}

qint64 AdminData::nextId(const QList<QJsonObject> &rows, const QString &key) {
  qint64 next = 1;
  for (const QJsonObject &row : rows) {
    bool ok = false;
    const qint64 id = memberText(row, key).toLongLong(&ok);
    if (ok && id >= next)
      next = id + 1;
  }
  return next;
}

std::optional<QJsonObject> bodyMember(const HttpRequest &request, const QString &name) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(request.received.body, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject())
    return std::nullopt;
  const QJsonValue member = doc.object().value(name);
  if (!member.isObject())
    return std::nullopt;
  return member.toObject();
}

QString scalarText(const QJsonValue &value) {
  if (value.isString())
    return value.toString();
  if (value.isDouble()) {
    const double number = value.toDouble();
    if (std::abs(number) < 9e15 && number == double(qint64(number)))
      return QString::number(qint64(number));
    return QString::number(number, 'g', 17);
  }
  if (value.isBool())
    return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
  return {};
}

HttpReply collectionReply(const QString &name, const QList<QJsonObject> &rows) {
  QJsonArray array;
  for (const QJsonObject &row : rows)
    array.append(row);
  return successReply({{name, QJsonObject{{QStringLiteral("total"), QString::number(rows.size())},
                                          {QStringLiteral("rows"), array}}}});
}

std::optional<qint64> queryNumber(const HttpRequest &request, const QString &name, qint64 fallback) {
  if (!request.query.hasQueryItem(name))
    return fallback;
  bool ok = false;
  const qint64 value = request.query.queryItemValue(name, QUrl::FullyDecoded).toLongLong(&ok);
  if (!ok || value < 0)
    return std::nullopt;
  return value;
}

} // namespace bs2sim
