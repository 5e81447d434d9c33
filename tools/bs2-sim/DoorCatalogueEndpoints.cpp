// Doors (search, open), the event-type catalogue and the card Wiegand formats.
#include "AdminData.h"
#include "ApiCodes.h"
#include "Endpoints.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace bs2sim {
namespace {

HttpReply searchDoors(const AdminData &data, const HttpRequest &request) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(request.received.body, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject())
    return api::badRequest(QStringLiteral("the body is not a JSON object"));
  const QJsonObject query = doc.object();
  const QString search = memberText(query, QStringLiteral("search_text"));
  const QString group = memberText(query, QStringLiteral("door_group_id"));
  const qsizetype limit = qsizetype(query.value(QStringLiteral("limit")).toDouble());
  QList<QJsonObject> rows;
  for (const QJsonObject &door : data.doors) {
    const QString doorGroup =
        memberText(door.value(QStringLiteral("door_group_id")).toObject(), QStringLiteral("id"));
    if (!group.isEmpty() && group != u"1" && doorGroup != group)
      continue; // group 1 holds every door
    if (!search.isEmpty() && !memberText(door, QStringLiteral("name")).contains(search, Qt::CaseInsensitive))
      continue;
    rows.append(door);
  }
  const bool descending = memberText(query, QStringLiteral("order_by")) == u"name:true";
  std::stable_sort(rows.begin(), rows.end(), [descending](const QJsonObject &a, const QJsonObject &b) {
    const int order = memberText(a, QStringLiteral("name"))
                          .compare(memberText(b, QStringLiteral("name")), Qt::CaseInsensitive);
    return descending ? order > 0 : order < 0;
  });
  if (limit > 0 && rows.size() > limit)
    rows.resize(limit);
  return collectionReply(QStringLiteral("DoorCollection"), rows);
}

HttpReply openDoors(AdminData &data, const HttpRequest &request) {
  const std::optional<QJsonObject> collection = bodyMember(request, QStringLiteral("DoorCollection"));
  if (!collection || !collection->value(QStringLiteral("rows")).isArray())
    return api::badRequest(QStringLiteral("the body has no \"DoorCollection\" with \"rows\""));
  QStringList ids;
  for (const QJsonValue &row : collection->value(QStringLiteral("rows")).toArray()) {
    const QString id = scalarText(row.toObject().value(QStringLiteral("id")));
    const bool known = std::any_of(data.doors.begin(), data.doors.end(), [&](const QJsonObject &door) {
      return memberText(door, QStringLiteral("id")) == id;
    });
    if (!known)
      return api::notFound(QStringLiteral("Door ") + id);
    ids.append(id);
  }
  data.openedDoors.append(ids);
  return successReply();
}

} // namespace

void addDoorCatalogueRoutes(Router &router, ApiContext context) {
  AdminData &data = context.model.admin;
  router.add(
      "POST", QStringLiteral("/api/v2/doors/search"), Router::Access::Session,
      [&data](const HttpRequest &request, const Router::Params &) { return searchDoors(data, request); });
  router.add(
      "POST", QStringLiteral("/api/doors/open"), Router::Access::Session,
      [&data](const HttpRequest &request, const Router::Params &) { return openDoors(data, request); });
  router.add("GET", QStringLiteral("/api/event_types"), Router::Access::Session,
             [&data](const HttpRequest &, const Router::Params &) {
               return collectionReply(QStringLiteral("EventTypeCollection"), data.eventTypes);
             });
  router.add("GET", QStringLiteral("/api/cards/wiegand_formats"), Router::Access::Session,
             [&data](const HttpRequest &, const Router::Params &) {
               return collectionReply(QStringLiteral("WiegandFormatCollection"), data.wiegandFormats);
             });
}

} // namespace bs2sim
