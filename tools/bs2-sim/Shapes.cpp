#include "Shapes.h"

#include "AdminData.h"

namespace bs2sim {
namespace {

QJsonValue asNumber(const QJsonValue &value) {
  bool ok = false;
  const qint64 number = scalarText(value).toLongLong(&ok);
  return ok ? QJsonValue(static_cast<double>(number)) : value;
}

} // namespace

QString serverDateTime(const QDateTime &moment) {
  const QDateTime utc = moment.toUTC();
  return utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.")) +
         QString::number(utc.time().msec() / 10).rightJustified(2, u'0') + u'Z';
}

QJsonObject groupRowWithNumbers(QJsonObject row) {
  for (const QString &key : {QStringLiteral("id"), QStringLiteral("depth"), QStringLiteral("user_count")})
    if (row.contains(key))
      row.insert(key, asNumber(row.value(key)));
  if (row.value(QStringLiteral("parent_id")).isObject()) {
    QJsonObject parent = row.value(QStringLiteral("parent_id")).toObject();
    parent.insert(QStringLiteral("id"), asNumber(parent.value(QStringLiteral("id"))));
    row.insert(QStringLiteral("parent_id"), parent);
  }
  return row;
}

QJsonObject eventUser(const QString &userId, const QString &name, bool photoExists) {
  return QJsonObject{
      {QStringLiteral("user_id"), userId},
      {QStringLiteral("name"), name},
      {QStringLiteral("photo_exists"), photoExists ? QStringLiteral("true") : QStringLiteral("false")}};
}

QString userIdName(const QString &userId, const QString &name) { return name + u'(' + userId + u')'; }

QJsonObject userCard(QJsonObject card) {
  card.remove(QStringLiteral("user_id"));
  for (const char *key : {"issue_count", "card_slot", "card_mask"})
    if (!card.contains(QLatin1String(key)))
      card.insert(QLatin1String(key), QStringLiteral("0"));
  return card;
}

QJsonObject eventTypeMember(int code, const QJsonObject &catalogueRow) {
  QJsonObject member{{QStringLiteral("code"), QString::number(code)},
                     {QStringLiteral("name"), QString()},
                     {QStringLiteral("description"), QString()},
                     {QStringLiteral("enable_alert"), QStringLiteral("false")},
                     {QStringLiteral("alertable"), QStringLiteral("false")},
                     {QStringLiteral("alert_name"), QString()},
                     {QStringLiteral("alert_message"), QString()}};
  for (auto it = catalogueRow.begin(); it != catalogueRow.end(); ++it)
    if (it.key() != u"code")
      member.insert(it.key(), it.value());
  return member;
}

} // namespace bs2sim
