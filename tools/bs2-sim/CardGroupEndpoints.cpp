// User groups (search, list, creation) and cards (pages, creation).
#include "AdminData.h"
#include "ApiCodes.h"
#include "Endpoints.h"
#include "Shapes.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace bs2sim {
namespace {

HttpReply createGroup(AdminData &data, const HttpRequest &request) {
  const std::optional<QJsonObject> given = bodyMember(request, QStringLiteral("UserGroup"));
  if (!given)
    return api::badRequest(QStringLiteral("the body has no \"UserGroup\" object"));
  const QString name = given->value(QStringLiteral("name")).toString();
  if (name.trimmed().isEmpty())
    return api::badRequest(QStringLiteral("\"UserGroup\" needs a text \"name\""));
  const QJsonValue parentId =
      given->value(QStringLiteral("parent_id")).toObject().value(QStringLiteral("id"));
  const QJsonObject *parent = data.findGroup(scalarText(parentId));
  if (!parent)
    return api::badRequest(QStringLiteral("no parent group ") + scalarText(parentId));
  for (const QJsonObject &group : data.groups) {
    if (memberText(group.value(QStringLiteral("parent_id")).toObject(), QStringLiteral("id")) ==
            memberText(*parent, QStringLiteral("id")) &&
        memberText(group, QStringLiteral("name")) == name)
      return errorReply(400, QStringLiteral("211"),
                        QStringLiteral("The group name ") + name + QStringLiteral(" is in use."));
  }
  const QString id = QString::number(AdminData::nextId(data.groups));
  const QJsonObject group{
      {QStringLiteral("id"), id},
      {QStringLiteral("name"), name},
      {QStringLiteral("depth"), QString::number(memberText(*parent, QStringLiteral("depth")).toInt() + 1)},
      {QStringLiteral("parent_id"),
       QJsonObject{{QStringLiteral("id"), memberText(*parent, QStringLiteral("id"))},
                   {QStringLiteral("name"), memberText(*parent, QStringLiteral("name"))}}}};
  data.groups.append(group);
  return successReply({{QStringLiteral("UserGroup"),
                        QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("name"), name}}}});
}

// The group row with the number of users directly in it, unless the data set gives one.
QJsonObject withUserCount(QJsonObject row, const Model &model) {
  if (row.contains(QStringLiteral("user_count")))
    return row;
  const QString id = memberText(row, QStringLiteral("id"));
  const auto members = std::count_if(model.users.begin(), model.users.end(), [&](const SimUser &user) {
    return scalarText(
               user.fields.value(QStringLiteral("user_group_id")).toObject().value(QStringLiteral("id"))) ==
           id;
  });
  row.insert(QStringLiteral("user_count"), QString::number(members));
  return row;
}

HttpReply cardPage(const AdminData &data, const HttpRequest &request) {
  const std::optional<qint64> offset = queryNumber(request, QStringLiteral("offset"), 0);
  const std::optional<qint64> limit = queryNumber(request, QStringLiteral("limit"), 0);
  if (!offset || !limit)
    return api::badRequest(QStringLiteral("\"offset\" and \"limit\" must be numbers from 0"));
  QJsonArray rows;
  const qint64 total = data.cards.size();
  for (qint64 i = *offset; i < total && (*limit == 0 || i < *offset + *limit); ++i)
    rows.append(data.cards.at(i));
  return successReply(
      {{QStringLiteral("CardCollection"),
        QJsonObject{{QStringLiteral("total"), QString::number(total)}, {QStringLiteral("rows"), rows}}}});
}

const char *const kCardTypeNames[] = {"CSN",       "WIEGAND",      "SECURE_CREDENTIAL",
                                      "ACCESS_ON", "CSN_MOBILE",   "WIEGAND_MOBILE",
                                      "QR",        "BIOSTAR_X_QR", "CUSTOM_SMART_CARD"};

HttpReply createCards(AdminData &data, const HttpRequest &request) {
  const std::optional<QJsonObject> collection = bodyMember(request, QStringLiteral("CardCollection"));
  if (!collection || !collection->value(QStringLiteral("rows")).isArray())
    return api::badRequest(QStringLiteral("the body has no \"CardCollection\" with \"rows\""));
  // Every row is checked before any card is made.
  const QJsonArray given = collection->value(QStringLiteral("rows")).toArray();
  QStringList numbers;
  for (const QJsonValue &entry : given) {
    const QJsonObject row = entry.toObject();
    const QString number = memberText(row, QStringLiteral("card_id"));
    bool typeOk = false;
    const int type =
        memberText(row.value(QStringLiteral("card_type")).toObject(), QStringLiteral("id")).toInt(&typeOk);
    if (number.isEmpty() || !typeOk || type < 0 || type > 8)
      return api::badRequest(
          QStringLiteral("a card needs a \"card_id\" and a \"card_type\".\"id\" from 0 to 8"));
    const bool taken = std::any_of(data.cards.begin(), data.cards.end(), [&](const QJsonObject &card) {
      return memberText(card, QStringLiteral("card_id")) == number;
    });
    if (taken || numbers.contains(number))
      return errorReply(400, QStringLiteral("202"),
                        QStringLiteral("The card ") + number + QStringLiteral(" is registered."));
    if (type == 1 || type == 5) {
      const QString format =
          memberText(row.value(QStringLiteral("wiegand_format_id")).toObject(), QStringLiteral("id"));
      const bool known =
          std::any_of(data.wiegandFormats.begin(), data.wiegandFormats.end(),
                      [&](const QJsonObject &f) { return memberText(f, QStringLiteral("id")) == format; });
      if (!known)
        return api::badRequest(QStringLiteral("no Wiegand format ") + format);
    }
    numbers.append(number);
  }
  QList<QJsonObject> made;
  qint64 next = AdminData::nextId(data.cards);
  for (const QJsonValue &entry : given) {
    const QJsonObject row = entry.toObject();
    const QJsonObject type = row.value(QStringLiteral("card_type")).toObject();
    QJsonObject card{
        {QStringLiteral("id"), QString::number(next++)},
        {QStringLiteral("card_id"), memberText(row, QStringLiteral("card_id"))},
        {QStringLiteral("display_card_id"), row.contains(QStringLiteral("display_card_id"))
                                                ? memberText(row, QStringLiteral("display_card_id"))
                                                : memberText(row, QStringLiteral("card_id"))},
        {QStringLiteral("status"), QStringLiteral("1")},
        {QStringLiteral("is_blocked"), QStringLiteral("false")},
        {QStringLiteral("is_assigned"), QStringLiteral("false")},
        {QStringLiteral("mobile_card"), QStringLiteral("false")},
        {QStringLiteral("card_type"),
         QJsonObject{{QStringLiteral("id"), memberText(type, QStringLiteral("id"))},
                     {QStringLiteral("name"),
                      QLatin1String(kCardTypeNames[memberText(type, QStringLiteral("id")).toInt()])},
                     {QStringLiteral("type"), memberText(type, QStringLiteral("type"))}}}};
    if (row.contains(QStringLiteral("wiegand_format_id")))
      card.insert(QStringLiteral("wiegand_format_id"), row.value(QStringLiteral("wiegand_format_id")));
    data.cards.append(card);
    made.append(card);
  }
  return collectionReply(QStringLiteral("CardCollection"), made);
}

} // namespace

void addCardGroupRoutes(Router &router, ApiContext context) {
  AdminData &data = context.model.admin;
  const Model &model = context.model;
  router.add("POST", QStringLiteral("/api/v2/user_groups/search"), Router::Access::Session,
             [&data, &model](const HttpRequest &request, const Router::Params &) {
               QJsonParseError error;
               const QJsonDocument doc = QJsonDocument::fromJson(request.received.body, &error);
               if (error.error != QJsonParseError::NoError || !doc.isObject())
                 return api::badRequest(QStringLiteral("the body is not a JSON object"));
               // The one reply of the server whose ids and counts are JSON numbers.
               QJsonArray rows;
               for (const QJsonObject &group : data.groups)
                 rows.append(groupRowWithNumbers(withUserCount(group, model)));
               return successReply({{QStringLiteral("UserGroupCollection"),
                                     QJsonObject{{QStringLiteral("total"), static_cast<double>(rows.size())},
                                                 {QStringLiteral("rows"), rows}}}});
             });
  router.add("GET", QStringLiteral("/api/user_groups"), Router::Access::Session,
             [&data, &model](const HttpRequest &, const Router::Params &) {
               QList<QJsonObject> rows;
               for (const QJsonObject &group : data.groups)
                 rows.append(withUserCount(group, model));
               return collectionReply(QStringLiteral("UserGroupCollection"), rows);
             });
  router.add(
      "POST", QStringLiteral("/api/user_groups"), Router::Access::Session,
      [&data](const HttpRequest &request, const Router::Params &) { return createGroup(data, request); });
  router.add("GET", QStringLiteral("/api/cards"), Router::Access::Session,
             [&data](const HttpRequest &request, const Router::Params &) { return cardPage(data, request); });
  router.add(
      "POST", QStringLiteral("/api/cards"), Router::Access::Session,
      [&data](const HttpRequest &request, const Router::Params &) { return createCards(data, request); });
}

} // namespace bs2sim
