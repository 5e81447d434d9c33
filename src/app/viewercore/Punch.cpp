#include "app/viewercore/Punch.h"

#include <string_view>

using namespace Qt::StringLiterals;

namespace {

// The text of a member of an event ("device_id.name"), or nullopt when it is absent.
std::optional<QString> eventText(const json::Value &event, std::string_view dotted) {
  if (const std::optional<json::Value> value = event.path(dotted))
    return value->text();
  return std::nullopt;
}

} // namespace

QString punchKey(const QString &id, const QDateTime &datetime, const QString &deviceId, const QString &userId,
                 const QString &code) {
  const QString moment = datetime.isValid() ? QString::number(datetime.toMSecsSinceEpoch()) : QString();
  if (!id.isEmpty()) {
    bool digits = false;
    const qulonglong number = id.toULongLong(&digits);
    return (digits ? QString::number(number) : id) + u'|' + moment;
  }
  if (moment.isEmpty())
    return {};
  return u'|' + moment + u'|' + deviceId + u'|' + userId + u'|' + code;
}

Punch punchFromEvent(const json::Value &event) {
  Punch punch;
  punch.code = eventText(event, "event_type_id.code");
  punch.typeName = eventText(event, "event_type_id.name");
  punch.typeDescription = eventText(event, "event_type_id.description");
  punch.deviceId = eventText(event, "device_id.id");
  punch.deviceName = eventText(event, "device_id.name");
  punch.userId = eventText(event, "user_id.user_id");
  if (punch.userId && punch.userId->isEmpty())
    punch.userId.reset(); // an empty id names nobody, and would ask the server for "users/"
  punch.userName = eventText(event, "user_id.name").value_or(QString());
  const QDateTime logged = serverDateTime(eventText(event, "datetime").value_or(QString()));
  punch.time = serverDateTime(eventText(event, "server_datetime").value_or(QString()));
  if (!punch.time.isValid())
    punch.time = logged;
  punch.key = punchKey(eventText(event, "id").value_or(QString()), logged, punch.deviceId.value_or(QString()),
                       punch.userId.value_or(QString()), punch.code.value_or(QString()));
  return punch;
}

std::optional<Punch> punchFromMessage(const std::optional<json::Value> &message) {
  if (!message)
    return std::nullopt;
  const std::optional<json::Value> event = message->member("Event");
  if (!event)
    return std::nullopt;
  return punchFromEvent(*event);
}

QString personLine(const QString &name, const QString &id) {
  const QString idPart = u"(Id. "_s + id + u")"_s;
  return name.isEmpty() ? idPart : name + u' ' + idPart;
}

QDateTime serverDateTime(const QString &text) {
  if (text.isEmpty())
    return {};
  QDateTime moment = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!moment.isValid())
    moment = QDateTime::fromString(text, Qt::ISODate);
  if (!moment.isValid()) {
    bool number = false;
    const qint64 ms = text.toLongLong(&number);
    if (number)
      moment = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
  }
  return moment;
}
