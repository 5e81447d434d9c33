// The event log: search with conditions and ordering, export to a CSV file and its download.
#include "AdminData.h"
#include "ApiCodes.h"
#include "Endpoints.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <functional>
#include <variant>

namespace bs2sim {
namespace {

QDateTime moment(const QString &iso) { return QDateTime::fromString(iso, Qt::ISODateWithMs); }

using Test = std::function<bool(const QJsonObject &event)>;

// The server documents the dotted columns ("device_id.id"); the plain member names ("device_id")
// are accepted as well and compare the same sub-member.
QString plainColumn(const QString &column) {
  static const QStringList kDotted{QStringLiteral("device_id.id"), QStringLiteral("user_id.user_id"),
                                   QStringLiteral("event_type_id.code"), QStringLiteral("user_group_id.id"),
                                   QStringLiteral("door_id.id")};
  return kDotted.contains(column) ? column.section(u'.', 0, 0) : column;
}

// The value a column compares: "device_id" and "user_id" by their ids, "event_type_id" by its code.
QString columnValue(const QJsonObject &event, const QString &column) {
  const QJsonObject member = event.value(column).toObject();
  if (column == u"device_id" || column == u"door_id" || column == u"user_group_id")
    return memberText(member, QStringLiteral("id"));
  if (column == u"user_id")
    return memberText(member, QStringLiteral("user_id"));
  if (column == u"event_type_id")
    return memberText(member, QStringLiteral("code"));
  return memberText(event, column);
}

// One condition as a test of an event; an error text when the server would refuse it.
std::variant<Test, QString> condition(const QJsonObject &given) {
  const QString column = plainColumn(given.value(QStringLiteral("column")).toString());
  const int op = given.value(QStringLiteral("operator")).toInt(-1);
  const QJsonValue valuesValue = given.value(QStringLiteral("values"));
  if (!valuesValue.isArray())
    return QStringLiteral("a condition needs a \"values\" array");
  QStringList values;
  for (const QJsonValue &v : valuesValue.toArray()) {
    if (!v.isString() && !v.isDouble())
      return QStringLiteral("condition values must be numbers or strings");
    values.append(scalarText(v));
  }
  if (column == u"datetime" || column == u"server_datetime") {
    QList<QDateTime> moments;
    for (const QString &v : values) {
      moments.append(moment(v));
      if (!moments.last().isValid())
        return QStringLiteral("not an ISO 8601 date-time: ") + v;
    }
    if (op == 5 && moments.size() == 1)
      return Test(
          [column, at = moments[0]](const QJsonObject &e) { return moment(memberText(e, column)) > at; });
    if (op == 3 && moments.size() == 2)
      return Test([column, from = moments[0], to = moments[1]](const QJsonObject &e) {
        const QDateTime m = moment(memberText(e, column));
        return m >= from && m <= to;
      });
    return column + QStringLiteral(" takes operator 5 with one value or 3 with two");
  }
  static const QStringList kColumns{QStringLiteral("device_id"), QStringLiteral("user_id"),
                                    QStringLiteral("event_type_id"), QStringLiteral("user_group_id"),
                                    QStringLiteral("door_id")};
  if (!kColumns.contains(column))
    return QStringLiteral("unknown condition column ") + column;
  // "Equal" with several values, as the export sends for a device list, means equal to one of them.
  if ((op == 0 && !values.isEmpty()) || op == 2)
    return Test([column, values](const QJsonObject &e) { return values.contains(columnValue(e, column)); });
  return column + QStringLiteral(" takes operator 0 with values or 2");
}

// The events the body's "Query" selects, in its order and within its limit; an error text otherwise.
std::variant<QList<QJsonObject>, QString> select(const AdminData &data, const QJsonObject &query) {
  const QJsonValue limit = query.value(QStringLiteral("limit"));
  if (!limit.isDouble() || limit.toDouble() < 0)
    return QStringLiteral("\"Query\" needs a \"limit\" from 0");
  QList<Test> tests;
  for (const QJsonValue &given : query.value(QStringLiteral("conditions")).toArray()) {
    auto test = condition(given.toObject());
    if (std::holds_alternative<QString>(test))
      return std::get<QString>(test);
    tests.append(std::get<Test>(test));
  }
  QList<QJsonObject> rows;
  for (const QJsonObject &event : data.events) {
    if (std::all_of(tests.begin(), tests.end(), [&](const Test &t) { return t(event); }))
      rows.append(event);
  }
  const QJsonArray orders = query.value(QStringLiteral("orders")).toArray();
  for (qsizetype i = orders.size() - 1; i >= 0; --i) {
    const QJsonObject order = orders.at(i).toObject();
    if (order.value(QStringLiteral("column")).toString() != u"datetime")
      return QStringLiteral("events are ordered by datetime only");
    const bool descending = order.value(QStringLiteral("descending")).toBool();
    std::stable_sort(rows.begin(), rows.end(), [descending](const QJsonObject &a, const QJsonObject &b) {
      const QDateTime x = moment(memberText(a, QStringLiteral("datetime"))),
                      y = moment(memberText(b, QStringLiteral("datetime")));
      return descending ? y < x : x < y;
    });
  }
  const qsizetype most = qsizetype(limit.toDouble());
  if (most > 0 && rows.size() > most)
    rows.resize(most);
  return rows;
}

std::optional<QJsonObject> queryOf(const HttpRequest &request) {
  return bodyMember(request, QStringLiteral("Query"));
}

HttpReply search(const Model &model, const HttpRequest &request) {
  const std::optional<QJsonObject> query = queryOf(request);
  if (!query)
    return api::badRequest(QStringLiteral("the body has no \"Query\" object"));
  auto rows = select(model.admin, *query);
  if (std::holds_alternative<QString>(rows))
    return api::badRequest(std::get<QString>(rows));
  QJsonArray array;
  for (QJsonObject row : std::get<QList<QJsonObject>>(rows)) {
    if (model.omit.eventIdUsers.contains(columnValue(row, QStringLiteral("user_id"))) ||
        model.omit.eventIdDevices.contains(columnValue(row, QStringLiteral("device_id"))))
      row.remove(QStringLiteral("id"));
    array.append(row);
  }
  return successReply({{QStringLiteral("EventCollection"), QJsonObject{{QStringLiteral("rows"), array}}}});
}

// A dotted column of an event as CSV text: a member object gives its name, else its id or code.
QString cell(const QJsonObject &event, const QString &column) {
  QJsonValue value = event;
  for (const QString &part : column.split(u'.'))
    value = value.toObject().value(part);
  if (value.isObject()) {
    const QJsonObject object = value.toObject();
    for (const char *key : {"name", "user_id", "id", "code"})
      if (object.contains(QLatin1String(key)))
        return scalarText(object.value(QLatin1String(key)));
    return {};
  }
  return scalarText(value);
}

QString csvField(QString field) {
  if (!field.contains(u',') && !field.contains(u'"') && !field.contains(u'\n'))
    return field;
  return u'"' + field.replace(u'"', QStringLiteral("\"\"")) + u'"';
}

HttpReply exportFile(AdminData &data, const HttpRequest &request) {
  const std::optional<QJsonObject> query = queryOf(request);
  if (!query)
    return api::badRequest(QStringLiteral("the body has no \"Query\" object"));
  QStringList columns, headers;
  for (const QJsonValue &v : query->value(QStringLiteral("columns")).toArray())
    columns.append(v.toString());
  for (const QJsonValue &v : query->value(QStringLiteral("headers")).toArray())
    headers.append(v.toString());
  if (columns.isEmpty() || columns.size() != headers.size())
    return api::badRequest(QStringLiteral("\"columns\" and \"headers\" must pair up"));
  auto rows = select(data, *query);
  if (std::holds_alternative<QString>(rows))
    return api::badRequest(std::get<QString>(rows));
  QStringList lines;
  QStringList header;
  for (const QString &h : headers)
    header.append(csvField(h));
  lines.append(header.join(u','));
  for (const QJsonObject &event : std::get<QList<QJsonObject>>(rows)) {
    QStringList fields;
    for (const QString &column : columns)
      fields.append(csvField(cell(event, column)));
    lines.append(fields.join(u','));
  }
  const QString uri = QStringLiteral("/download/event_export_") + QString::number(data.exports.size() + 1) +
                      QStringLiteral(".csv");
  data.exports.insert(uri, (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
  return successReply({{QStringLiteral("File"), QJsonObject{{QStringLiteral("uri"), uri}}}});
}

} // namespace

void addEventLogRoutes(Router &router, ApiContext context) {
  AdminData &data = context.model.admin;
  const Model &model = context.model;
  router.add("POST", QStringLiteral("/api/events/search"), Router::Access::Session,
             [&model](const HttpRequest &request, const Router::Params &) { return search(model, request); });
  router.add(
      "POST", QStringLiteral("/api/events/export"), Router::Access::Session,
      [&data](const HttpRequest &request, const Router::Params &) { return exportFile(data, request); });
  // The file an export's "uri" names, for the session that asked or any other.
  router.add("GET", QStringLiteral("/download/*"), Router::Access::Session,
             [&data](const HttpRequest &, const Router::Params &params) {
               const auto file = data.exports.constFind(QStringLiteral("/download/") + params.at(0));
               if (file == data.exports.cend())
                 return api::notFound(QStringLiteral("File ") + params.at(0));
               return HttpReply{200, QByteArrayLiteral("text/csv;charset=UTF-8"), {}, *file};
             });
}

} // namespace bs2sim
