// users list, search, get, add, update and delete; photos in and out as files.
#include "vistrel-server/CommandSupport.h"
#include "vistrel-server/Commands.h"

#include "bs2api/BS2BodyValues.h"
#include "bs2api/BS2_API_Socket_D12.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace cli {

namespace {

const QList<QByteArray> kListColumns{"user_id", "name", "group", "email", "phone", "disabled", "cards"};

QStringList listRow(const TUser &user) {
  return {user.UserId,
          user.Name(),
          user.UserGroup.Name,
          user.Email,
          user.PhoneNumber,
          user.Disabled,
          QString::number(user.CardCount)};
}

// "name", "name:desc", "name:true" as the server's order_by ("name:true" is descending).
QString orderBy(const QString &given) {
  static const QStringList kColumns{u"name"_s, u"user_id"_s, u"email"_s, u"department"_s, u"user_title"_s};
  const QString column = given.section(u':', 0, 0);
  const QString way = given.section(u':', 1);
  if (!kColumns.contains(column) ||
      !(way.isEmpty() || way == u"asc"_s || way == u"desc"_s || way == u"true"_s || way == u"false"_s))
    throw UsageError(u"--order takes name, user_id, email, department or user_title, with :desc for the "
                     u"other way; not \""_s +
                     given + u'"');
  return column + (way == u"desc"_s || way == u"true"_s ? u":true"_s : u":false"_s);
}

void noteMore(qint64 limit, const QString &what) {
  std::fprintf(stderr, "%s\n",
               (u"vistrel-server: stopped after "_s + QString::number(limit) + u' ' + what +
                u"; --limit N prints more"_s)
                   .toUtf8()
                   .constData());
}

// The fields that add and update take, into the record; the flags say which were given.
struct UserFields {
  bool name = false, email = false, phone = false, group = false, disabled = false, start = false,
       expiry = false, title = false, department = false;
  bool any() const {
    return name || email || phone || group || disabled || start || expiry || title || department;
  }
};

UserFields readFields(const Invocation &invocation, TUser &user) {
  UserFields given;
  if (const std::optional<QString> v = invocation.value(u"--name"_s)) {
    if (v->trimmed().isEmpty())
      throw UsageError(u"--name must not be empty"_s);
    user.SetName(*v);
    given.name = true;
  }
  if (const std::optional<QString> v = invocation.value(u"--email"_s)) {
    user.Email = *v;
    given.email = true;
  }
  if (const std::optional<QString> v = invocation.value(u"--phone"_s)) {
    user.PhoneNumber = *v;
    given.phone = true;
  }
  if (const std::optional<QString> v = invocation.value(u"--group"_s)) {
    user.UserGroup.Id = decimal(*v, u"--group");
    given.group = true;
  }
  if (invocation.flag(u"--disabled"_s) && invocation.flag(u"--enabled"_s))
    throw UsageError(u"--disabled and --enabled exclude each other"_s);
  if (invocation.flag(u"--disabled"_s) || invocation.flag(u"--enabled"_s)) {
    user.Disabled = invocation.flag(u"--disabled"_s) ? u"true"_s : u"false"_s;
    given.disabled = true;
  }
  if (const std::optional<QDateTime> v = invocation.moment(u"--start"_s, false, Qt::UTC)) {
    user.StartDatetime = v->toUTC();
    given.start = true;
  }
  if (const std::optional<QDateTime> v = invocation.moment(u"--expiry"_s, false, Qt::UTC)) {
    user.ExpiryDatetime = v->toUTC();
    given.expiry = true;
  }
  if (const std::optional<QString> v = invocation.value(u"--title"_s)) {
    user.UserTitle = *v;
    given.title = true;
  }
  if (const std::optional<QString> v = invocation.value(u"--department"_s)) {
    user.Department = *v;
    given.department = true;
  }
  return given;
}

void sendPhoto(TDM_BS2API &api, const QString &userId, const QByteArray &base64, const QString &what) {
  TResponse response;
  api.putUser(response, userId, u"{\"User\": {\"photo\":\""_s + QString::fromLatin1(base64) + u"\"}}"_s);
  if (!response.ok)
    refused(what, response.message, response.code);
}

} // namespace

int runUsersList(Invocation &invocation) {
  invocation.expectArguments(0, QString());
  const QString group = decimal(invocation.value(u"--group"_s).value_or(u"1"_s), u"--group");
  const std::optional<QString> order = invocation.value(u"--order"_s);
  const QString orderParameter =
      order ? u"&order_by="_s + QString::fromLatin1(QUrl::toPercentEncoding(orderBy(*order), ":"))
            : QString();
  const qint64 limit = invocation.number(kLimit, kDefaultLimit, 1, kMaxLimit);
  const qint64 pageSize = invocation.number(kPageSize, 500, 1, 10000);

  TDM_BS2API &api = invocation.api();
  Output out(invocation.format(), kListColumns);
  Progress progress(u"users"_s);
  qint64 printed = 0, total = 0;
  bool more = false;
  for (qint64 offset = 0;;) {
    TResponse response;
    const json::Value reply = api.getUsersParams(
        response, u"limit="_s + QString::number(std::min(pageSize, limit - printed + 1)) + u"&offset="_s +
                      QString::number(offset) + u"&group_id="_s + group + orderParameter);
    if (!response.ok) {
      out.finish();
      refused(u"the user list"_s, response.message, response.code);
    }
    const std::optional<json::Value> count = reply.path("UserCollection.total");
    total = count ? count->text().toLongLong() : 0;
    qint64 rows = 0;
    bs2api::forEachRow(reply, "UserCollection", [&](const json::Value &row) {
      ++rows;
      if (printed == limit) {
        more = true;
        return;
      }
      TUser user;
      user.Load(row, false);
      out.row(listRow(user));
      ++printed;
    });
    progress.show(printed, total);
    offset += rows;
    if (more || rows == 0 || offset >= total)
      break;
  }
  out.finish();
  if (more)
    noteMore(limit, u"users"_s);
  return kExitDone;
}

int runUsersSearch(Invocation &invocation) {
  invocation.expectArguments(1, u"the TEXT to look for"_s);
  const qint64 limit = invocation.number(kLimit, kDefaultLimit, 1, kMaxLimit);
  TResponse response;
  TUsers users;
  invocation.api().getUsersList(response, users, invocation.positional().first());
  if (!response.ok)
    refused(u"the user search"_s, response.message, response.code);
  Output out(invocation.format(), kListColumns);
  qint64 printed = 0;
  for (const TUser &user : users.user) {
    if (printed++ == limit)
      break;
    out.row(listRow(user));
  }
  out.finish();
  if (qint64(users.user.size()) > limit)
    noteMore(limit, u"users"_s);
  return kExitDone;
}

int runUsersGet(Invocation &invocation) {
  invocation.expectArguments(1, u"the user's ID"_s);
  const QString id = invocation.positional().first();
  TResponse response;
  TUser user;
  rethrowNotFound([&] { invocation.api().getUser(response, user, id); }, u"user "_s + id);
  if (!response.ok)
    refused(u"user "_s + id, response.message, response.code);
  if (user.UserId.isEmpty())
    throw Exception(u"the server sent no user "_s + id);

  if (const std::optional<QString> photoFile = invocation.value(u"--photo"_s)) {
    if (user.Photo.isEmpty())
      throw Exception(u"user "_s + id + u" has no photo; nothing was written"_s);
    const auto decoded =
        QByteArray::fromBase64Encoding(user.Photo.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
      throw Exception(u"the server's photo of user "_s + id + u" is not base64; nothing was written"_s);
    writeOutput(*photoFile, decoded.decoded);
    if (*photoFile == u"-"_s)
      return kExitDone; // the photo is the output
  }

  QStringList cards;
  for (const TCard &card : user.Cards)
    cards.append(card.Id + (card.CardId.isEmpty() ? QString() : u" ("_s + card.CardId + u')'));
  QStringList fields;
  for (const TIdName &field : user.CampsAfegits)
    fields.append(field.Id + u'=' + field.Name);
  Output out(invocation.format(),
             {"user_id", "name", "group_id", "group", "email", "phone", "disabled", "start", "expiry",
              "title", "department", "cards", "photo", "custom_fields"});
  out.setVertical(true);
  out.row({user.UserId, user.Name(), user.UserGroup.Id, user.UserGroup.Name, user.Email, user.PhoneNumber,
           user.Disabled, userDateText(user.StartDatetime), userDateText(user.ExpiryDatetime), user.UserTitle,
           user.Department, cards.join(u", "_s), user.Photo.isEmpty() ? u"no"_s : u"yes"_s,
           fields.join(u"; "_s)});
  out.finish();
  return kExitDone;
}

int runUsersAdd(Invocation &invocation) {
  invocation.expectArguments(1, u"the new user's ID"_s);
  TUser user;
  user.UserId = invocation.positional().first();
  if (user.UserId.trimmed().isEmpty())
    throw UsageError(u"the user's ID must not be empty"_s);
  // The server's widest validity unless given: a zero date would be sent as 1 January 2001.
  user.StartDatetime = QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
  user.ExpiryDatetime = QDateTime(QDate(2030, 12, 31), QTime(23, 59), Qt::UTC);
  user.UserGroup.Id = u"1"_s;
  const UserFields given = readFields(invocation, user);
  if (!given.name)
    throw UsageError(u"--name is required"_s);
  for (const QString &card : invocation.values(u"--card"_s)) {
    TCard entry;
    entry.Id = decimal(card, u"--card");
    user.Cards.push_back(entry);
  }
  // The photo is read first, so that a bad file creates nothing.
  const std::optional<QString> photoFile = invocation.value(u"--photo"_s);
  const QByteArray photo = photoFile ? photoFileAsBase64(*photoFile) : QByteArray();

  TDM_BS2API &api = invocation.api();
  TResponse response;
  api.addUser(response, user, false);
  if (!response.ok)
    refused(u"the new user "_s + user.UserId, response.message, response.code);
  if (photoFile)
    sendPhoto(api, user.UserId, photo, u"the photo of the new user "_s + user.UserId);
  return kExitDone;
}

int runUsersUpdate(Invocation &invocation) {
  invocation.expectArguments(1, u"the user's ID"_s);
  const QString id = invocation.positional().first();
  TUser user;
  user.UserId = id;
  const UserFields given = readFields(invocation, user);
  const std::optional<QString> photoFile = invocation.value(u"--photo"_s);
  const bool noPhoto = invocation.flag(u"--no-photo"_s);
  if (photoFile && noPhoto)
    throw UsageError(u"--photo and --no-photo exclude each other"_s);
  if (!given.any() && !photoFile && !noPhoto)
    throw UsageError(u"nothing to change: give the fields to change"_s);
  const QByteArray photo = photoFile ? photoFileAsBase64(*photoFile) : QByteArray();

  TDM_BS2API &api = invocation.api();
  rethrowNotFound(
      [&] {
        if (given.any()) {
          TResponse response;
          api.putUser(response, user, given.name, given.email, given.phone, given.group, given.disabled,
                      given.start, given.expiry, given.title, given.department);
          if (!response.ok)
            refused(u"the change of user "_s + id, response.message, response.code);
        }
        if (photoFile || noPhoto)
          sendPhoto(api, id, photo, u"the photo of user "_s + id);
      },
      u"user "_s + id);
  return kExitDone;
}

int runUsersDelete(Invocation &invocation) {
  invocation.expectArguments(1, u"the user's ID"_s);
  const QString id = invocation.positional().first();
  TResponse response;
  rethrowNotFound([&] { invocation.api().delUser(response, id); }, u"user "_s + id);
  if (!response.ok)
    refused(u"the removal of user "_s + id, response.message, response.code);
  return kExitDone;
}

} // namespace cli
