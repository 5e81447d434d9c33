// User administration: search, lists, creation, change, removal, custom user fields.
#include "AdminData.h"
#include "ApiCodes.h"
#include "Endpoints.h"
#include "Shapes.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace bs2sim {
namespace {

// Ids that are numbers sort as numbers, other text as text.
bool lessThan(const QString &a, const QString &b) {
  bool aNumber = false, bNumber = false;
  const qint64 x = a.toLongLong(&aNumber), y = b.toLongLong(&bNumber);
  if (aNumber && bNumber)
    return x < y;
  return a.compare(b, Qt::CaseInsensitive) < 0;
}

// "column:descending" as the server's order_by; nullopt for an unknown column.
std::optional<QList<QJsonObject>> ordered(QList<QJsonObject> rows, const QString &orderBy) {
  if (orderBy.isEmpty())
    return rows;
  const QString column = orderBy.section(u':', 0, 0);
  const bool descending = orderBy.section(u':', 1) == u"true";
  static const QStringList kColumns{QStringLiteral("name"), QStringLiteral("user_id"),
                                    QStringLiteral("email"), QStringLiteral("department"),
                                    QStringLiteral("user_title")};
  if (!kColumns.contains(column))
    return std::nullopt;
  std::stable_sort(rows.begin(), rows.end(), [&](const QJsonObject &a, const QJsonObject &b) {
    return descending ? lessThan(memberText(b, column), memberText(a, column))
                      : lessThan(memberText(a, column), memberText(b, column));
  });
  return rows;
}

// The users of the group (and the groups below it) whose id, name or e-mail holds the search text.
QList<QJsonObject> matchingUsers(const Model &model, const QString &groupId, const QString &search) {
  const QStringList groups =
      groupId.isEmpty() || groupId == u"1" ? QStringList() : model.admin.groupAndDescendants(groupId);
  QList<QJsonObject> rows;
  for (const SimUser &user : model.users) {
    const QString group =
        scalarText(user.fields.value(QStringLiteral("user_group_id")).toObject().value(QStringLiteral("id")));
    if (!groups.isEmpty() && !groups.contains(group))
      continue;
    if (!search.isEmpty() && !user.id().contains(search, Qt::CaseInsensitive) &&
        !user.name().contains(search, Qt::CaseInsensitive) &&
        !memberText(user.fields, QStringLiteral("email")).contains(search, Qt::CaseInsensitive))
      continue;
    QJsonObject row = *model.servedUser(user.id());
    row.remove(QStringLiteral("photo")); // lists carry no photos
    rows.append(row);
  }
  return rows;
}

HttpReply userPage(QList<QJsonObject> rows, const QString &orderBy, qint64 offset, qint64 limit) {
  std::optional<QList<QJsonObject>> sorted = ordered(std::move(rows), orderBy);
  if (!sorted)
    return api::badRequest(QStringLiteral("unknown order_by column in \"") + orderBy + u'"');
  const qint64 total = sorted->size();
  QJsonArray page;
  for (qint64 i = offset; i < total && (limit == 0 || i < offset + limit); ++i)
    page.append(sorted->at(i));
  return successReply(
      {{QStringLiteral("UserCollection"),
        QJsonObject{{QStringLiteral("total"), QString::number(total)}, {QStringLiteral("rows"), page}}}});
}

HttpReply search(const Model &model, const HttpRequest &request) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(request.received.body, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject())
    return api::badRequest(QStringLiteral("the body is not a JSON object"));
  const QJsonObject query = doc.object();
  const QJsonValue limit = query.value(QStringLiteral("limit"));
  if (!limit.isUndefined() && (!limit.isDouble() || limit.toDouble() < 0))
    return api::badRequest(QStringLiteral("\"limit\" must be a number from 0"));
  const QString group = memberText(query, QStringLiteral("user_group_id"));
  if (!group.isEmpty() && !model.admin.findGroup(group) && group != u"1")
    return api::badRequest(QStringLiteral("no user group ") + group);
  return userPage(matchingUsers(model, group, memberText(query, QStringLiteral("search_text"))),
                  memberText(query, QStringLiteral("order_by")), 0, qint64(limit.toDouble()));
}

HttpReply list(const Model &model, const HttpRequest &request) {
  const std::optional<qint64> limit = queryNumber(request, QStringLiteral("limit"), 0);
  const std::optional<qint64> offset = queryNumber(request, QStringLiteral("offset"), 0);
  if (!limit || !offset)
    return api::badRequest(QStringLiteral("\"limit\" and \"offset\" must be numbers from 0"));
  const QString group = request.query.queryItemValue(QStringLiteral("group_id"), QUrl::FullyDecoded);
  if (!group.isEmpty() && !model.admin.findGroup(group) && group != u"1")
    return api::badRequest(QStringLiteral("no user group ") + group);
  return userPage(matchingUsers(model, group, {}),
                  request.query.queryItemValue(QStringLiteral("order_by"), QUrl::FullyDecoded), *offset,
                  *limit);
}

bool readsAsDate(const QJsonValue &value) {
  return value.isString() && QDateTime::fromString(value.toString(), Qt::ISODateWithMs).isValid();
}

// Checks and completes the members a creation or change gives; an error text when they do not fit,
// and then nothing has changed. Groups get their names; cards become the card objects and are
// assigned to the user.
QString resolve(Model &model, const QString &userId, QJsonObject &fields) {
  for (const char *key : {"start_datetime", "expiry_datetime"}) {
    const QString name = QLatin1String(key);
    if (fields.contains(name) && !readsAsDate(fields.value(name)))
      return u'"' + name + QStringLiteral("\" is not an ISO 8601 date-time");
  }
  if (fields.contains(QStringLiteral("user_group_id"))) {
    const QString id =
        scalarText(fields.value(QStringLiteral("user_group_id")).toObject().value(QStringLiteral("id")));
    const QJsonObject *group = model.admin.findGroup(id);
    if (!group)
      return QStringLiteral("no user group ") + id;
    fields.insert(QStringLiteral("user_group_id"),
                  QJsonObject{{QStringLiteral("id"), id},
                              {QStringLiteral("name"), memberText(*group, QStringLiteral("name"))}});
  }
  if (fields.contains(QStringLiteral("cards"))) {
    const QJsonValue given = fields.value(QStringLiteral("cards"));
    if (!given.isArray())
      return QStringLiteral("\"cards\" must be an array");
    QJsonArray cards;
    for (const QJsonValue &entry : given.toArray()) {
      const QString id = scalarText(entry.toObject().value(QStringLiteral("id")));
      const QJsonObject *card = model.admin.findCard(id);
      if (!card)
        return QStringLiteral("no card ") + id;
      const QString owner =
          scalarText(card->value(QStringLiteral("user_id")).toObject().value(QStringLiteral("user_id")));
      if (!owner.isEmpty() && owner != userId)
        return QStringLiteral("card ") + id + QStringLiteral(" belongs to user ") + owner;
      cards.append(*card);
    }
    // The user's earlier cards are free again; the new ones are theirs.
    for (QJsonObject &card : model.admin.cards) {
      const bool listed = std::any_of(cards.begin(), cards.end(), [&](const QJsonValue &c) {
        return memberText(c.toObject(), QStringLiteral("id")) == memberText(card, QStringLiteral("id"));
      });
      const QString owner =
          scalarText(card.value(QStringLiteral("user_id")).toObject().value(QStringLiteral("user_id")));
      if (listed) {
        card.insert(QStringLiteral("is_assigned"), QStringLiteral("true"));
        card.insert(QStringLiteral("user_id"),
                    QJsonObject{{QStringLiteral("user_id"), userId},
                                {QStringLiteral("name"), memberText(fields, QStringLiteral("name"))}});
      } else if (owner == userId) {
        card.insert(QStringLiteral("is_assigned"), QStringLiteral("false"));
        card.remove(QStringLiteral("user_id"));
      }
    }
    QJsonArray served;
    for (const QJsonValue &c : cards)
      served.append(userCard(c.toObject()));
    fields.insert(QStringLiteral("cards"), served);
    fields.insert(QStringLiteral("card_count"), QString::number(served.size()));
  }
  return {};
}

// A "photo" member (base64 image data; empty for none) sets the user's photo instead of being
// kept among the fields. An error text when it is not a string.
QString takePhoto(QJsonObject &fields, std::optional<PhotoSource> &photo) {
  if (!fields.contains(QStringLiteral("photo")))
    return {};
  const QJsonValue given = fields.take(QStringLiteral("photo"));
  fields.remove(QStringLiteral("photo_exists"));
  if (!given.isString())
    return QStringLiteral("\"photo\" must be base64 text");
  PhotoSource source;
  source.kind = given.toString().isEmpty() ? PhotoSource::Kind::None : PhotoSource::Kind::Given;
  source.base64 = given.toString().toLatin1();
  photo = source;
  return {};
}

HttpReply create(Model &model, const HttpRequest &request) {
  std::optional<QJsonObject> fields = bodyMember(request, QStringLiteral("User"));
  if (!fields)
    return api::badRequest(QStringLiteral("the body has no \"User\" object"));
  const QString id = fields->value(QStringLiteral("user_id")).toString();
  if (id.isEmpty())
    return api::badRequest(QStringLiteral("\"User\" needs a text \"user_id\""));
  if (model.findUser(id))
    return errorReply(400, QStringLiteral("201"),
                      QStringLiteral("User id ") + id + QStringLiteral(" is in use."));
  if (!fields->value(QStringLiteral("name")).isString())
    return api::badRequest(QStringLiteral("\"User\" needs a text \"name\""));
  if (!fields->contains(QStringLiteral("user_group_id")))
    fields->insert(QStringLiteral("user_group_id"), QJsonObject{{QStringLiteral("id"), QStringLiteral("1")}});
  std::optional<PhotoSource> photo;
  if (const QString why = takePhoto(*fields, photo); !why.isEmpty())
    return api::badRequest(why);
  if (const QString why = resolve(model, id, *fields); !why.isEmpty())
    return api::badRequest(why);
  SimUser user;
  user.fields = *fields;
  user.photo = photo.value_or(PhotoSource{PhotoSource::Kind::None, {}, 0});
  model.users.append(user);
  return successReply(
      {{QStringLiteral("UserCollection"),
        QJsonObject{{QStringLiteral("total"), QStringLiteral("1")},
                    {QStringLiteral("rows"), QJsonArray{QJsonObject{{QStringLiteral("user_id"), id}}}}}}});
}

HttpReply change(Model &model, const QString &id, const HttpRequest &request) {
  SimUser *user = nullptr;
  for (SimUser &candidate : model.users)
    if (candidate.id() == id)
      user = &candidate;
  if (!user)
    return api::notFound(QStringLiteral("User ") + id);
  std::optional<QJsonObject> fields = bodyMember(request, QStringLiteral("User"));
  if (!fields)
    return api::badRequest(QStringLiteral("the body has no \"User\" object"));
  fields->remove(QStringLiteral("user_id")); // the id stays
  if (!fields->contains(QStringLiteral("name")))
    fields->insert(QStringLiteral("name"), user->name());
  std::optional<PhotoSource> photo;
  if (const QString why = takePhoto(*fields, photo); !why.isEmpty())
    return api::badRequest(why);
  if (const QString why = resolve(model, id, *fields); !why.isEmpty())
    return api::badRequest(why);
  for (auto it = fields->begin(); it != fields->end(); ++it)
    user->fields.insert(it.key(), it.value());
  if (photo)
    user->photo = *photo;
  return successReply();
}

HttpReply remove(Model &model, const HttpRequest &request) {
  const QString id = request.query.queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded);
  const auto found =
      std::find_if(model.users.begin(), model.users.end(), [&](const SimUser &u) { return u.id() == id; });
  if (id.isEmpty() || found == model.users.end())
    return api::notFound(QStringLiteral("User ") + id);
  model.users.erase(found);
  for (QJsonObject &card : model.admin.cards) {
    if (scalarText(card.value(QStringLiteral("user_id")).toObject().value(QStringLiteral("user_id"))) == id) {
      card.insert(QStringLiteral("is_assigned"), QStringLiteral("false"));
      card.remove(QStringLiteral("user_id"));
    }
  }
  return successReply();
}

} // namespace

void addUserAdminRoutes(Router &router, ApiContext context) {
  router.add("POST", QStringLiteral("/api/v2/users/search"), Router::Access::Session,
             [context](const HttpRequest &request, const Router::Params &) {
               return search(context.model, request);
             });
  router.add(
      "GET", QStringLiteral("/api/users"), Router::Access::Session,
      [context](const HttpRequest &request, const Router::Params &) { return list(context.model, request); });
  router.add("POST", QStringLiteral("/api/users"), Router::Access::Session,
             [context](const HttpRequest &request, const Router::Params &) {
               return create(context.model, request);
             });
  router.add("DELETE", QStringLiteral("/api/users"), Router::Access::Session,
             [context](const HttpRequest &request, const Router::Params &) {
               return remove(context.model, request);
             });
  router.add("PUT", QStringLiteral("/api/users/*"), Router::Access::Session,
             [context](const HttpRequest &request, const Router::Params &params) {
               return change(context.model, params.at(0), request);
             });
  router.add("GET", QStringLiteral("/api/setting/custom_fields"), Router::Access::Session,
             [context](const HttpRequest &, const Router::Params &) {
               return collectionReply(QStringLiteral("CustomFieldCollection"),
                                      context.model.admin.customFields);
             });
}

} // namespace bs2sim
