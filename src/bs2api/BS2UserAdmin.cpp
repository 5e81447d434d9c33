// TDM_BS2API: user search and lists, custom user fields, user creation, change and removal.
#include "bs2api/BS2_API_Socket_D12.h"

#include "bs2api/BS2BodyValues.h"
#include "bs2api/BS2Reply.h"
#include "bs2api/BS2Url.h"
#include "bs2records/ValueRules.h"
#include "net/HttpClient.h"

using namespace Qt::StringLiterals;
using bs2api::emptyObject;
using bs2api::guarded;

namespace {

const QString kCrLf = u"\r\n"_s;

bool isOneOf(QChar c, QStringView set) { return set.contains(c); }

// Blank when nothing but blanks and control characters is left after trimming.
bool isBlank(const QString &text) {
  for (QChar c : text) {
    if (c.unicode() > u' ')
      return false;
  }
  return true;
}

QString upperAscii(QString text) {
  for (QChar &c : text) {
    if (c >= u'a' && c <= u'z')
      c = QChar(c.unicode() - u'a' + u'A');
  }
  return text;
}

// The user rows of a collection's "total"/"rows" pair, appended before each is loaded.
void appendUserRows(const json::Value &reply, TUsers &usrs) {
  if (bs2::toInteger(bs2::requiredMember(reply, "UserCollection.total")) <= 0)
    return;
  for (const json::Value &row : bs2api::requiredArray(reply, "UserCollection.rows").elements()) {
    usrs.user.emplace_back();
    usrs.user.back().Load(row, false);
  }
}

// Both write operations filter what they send and keep the result in the caller's record.
void cleanContactFields(TUser &usr) {
  usr.SetName(TDM_BS2API::FieldName_AllowedCharacters(usr.Name()));
  usr.PhoneNumber = TDM_BS2API::FieldPhone_AllowedCharacters(usr.PhoneNumber);
  usr.Email = TDM_BS2API::FieldEMail_AllowedCharacters(usr.Email);
}

int utcYear(const QDateTime &moment) { return moment.toUTC().date().year(); }

QString stringMember(const char *name, const QString &value) {
  return u"\""_s + QLatin1String(name) + u"\":\""_s + json::escape(value) + u"\","_s;
}

} // namespace

// --- Character filters ---

QString TDM_BS2API::FieldName_AllowedCharacters(const QString &srcStr) {
  QString out = srcStr;
  for (QChar &c : out) {
    if (isOneOf(c, u".'\"|\\/*?:\t"))
      c = u' ';
  }
  return out;
}

QString TDM_BS2API::FieldPhone_AllowedCharacters(const QString &srcStr) {
  QString out;
  for (QChar c : srcStr) {
    if ((c >= u'0' && c <= u'9') || c == u'+')
      out += c;
  }
  return out;
}

QString TDM_BS2API::FieldEMail_AllowedCharacters(const QString &srcStr) {
  QString out;
  for (QChar c : srcStr) {
    if (!isOneOf(c, u"+'\"|\\/*?:\t"))
      out += c;
  }
  return out;
}

// --- Searches and lists ---

json::Value TDM_BS2API::getUsers(TResponse &response, const QString &search_text) {
  return guarded([&] {
    const QString body = u"{\"limit\": 0,\"search_text\": \""_s + json::escape(search_text) + u"\","_s +
                         u"\"user_group_id\": \"1\","_s + u"\"order_by\": \"name:false\""_s + u"}"_s;
    const json::Value reply = restObject(net::Method::Post, u"v2/users/search"_s, body);
    CheckResponse(response, reply);
    return reply;
  });
}

json::Value TDM_BS2API::getUsersList(TResponse &response, TUsers &usrs, const QString &search_text) {
  return guarded([&] {
    const json::Value reply = getUsers(response, search_text);
    if (!response.ok)
      return emptyObject();
    bs2api::forEachRow(reply, "UserCollection", [&](const json::Value &row) {
      usrs.user.emplace_back();
      usrs.user.back().Load(row, false);
    });
    return reply;
  });
}

json::Value TDM_BS2API::getUsers(TResponse &response, int group_id, const QString &order_by) {
  return guarded([&] {
    QString path = u"users?limit=0&group_id="_s + QString::number(group_id);
    if (!order_by.isEmpty())
      path += u"&order_by="_s + bs2api::queryValue(order_by);
    const json::Value reply = restObject(net::Method::Get, path, std::nullopt);
    CheckResponse(response, reply);
    return reply;
  });
}

json::Value TDM_BS2API::getUsersList(TResponse &response, TUsers &usrs, int group_id,
                                     const QString &order_by) {
  try {
    const json::Value reply = getUsers(response, group_id, order_by);
    if (!response.ok)
      return emptyObject();
    appendUserRows(reply, usrs);
    return reply;
  } catch (const std::exception &e) {
    throw Exception(u"1"_s + bs2api::messageOf(e));
  }
}

json::Value TDM_BS2API::getUsersParams(TResponse &response, const QString &parameters) {
  return guarded([&] {
    const json::Value reply = restObject(net::Method::Get, u"users?"_s + parameters, std::nullopt);
    CheckResponse(response, reply);
    return reply;
  });
}

json::Value TDM_BS2API::getUsersParamsList(TResponse &response, TUsers &usrs, const QString &parameters) {
  std::optional<json::Value> reply;
  try {
    reply = getUsersParams(response, parameters);
    if (!response.ok)
      return emptyObject();
    if (reply->has("UserCollection"))
      appendUserRows(*reply, usrs);
    return *reply;
  } catch (const std::exception &e) {
    throw Exception(url + u"users?"_s + parameters + kCrLf + (reply ? reply->toCompact() : QString()) +
                    kCrLf + bs2api::messageOf(e));
  }
}

// --- Custom user fields ---

bool TDM_BS2API::assignedCustomUserField(const QString &_cuf_name, QString &_cuf_id) {
  try {
    const json::Value reply = restObject(net::Method::Get, u"setting/custom_fields"_s, std::nullopt);
    if (bs2::toInteger(bs2::requiredMember(reply, "CustomFieldCollection.total")) <= 0)
      return false;
    const QString wanted = upperAscii(_cuf_name);
    for (const json::Value &row : bs2api::requiredArray(reply, "CustomFieldCollection.rows").elements()) {
      if (upperAscii(bs2::requiredMember(row, "name").text()) == wanted) {
        _cuf_id = bs2::requiredMember(row, "id").text();
        return true;
      }
    }
    return false;
  } catch (const std::exception &e) {
    throw Exception(u"ERROR assginedCUF: Biostar2 - /api/setting/custom_fields -> "_s + bs2api::messageOf(e));
  }
}

QString TDM_BS2API::getCustomUserFields_name_csv() {
  try {
    const json::Value reply = restObject(net::Method::Get, u"setting/custom_fields"_s, std::nullopt);
    QString names;
    if (bs2::toInteger(bs2::requiredMember(reply, "CustomFieldCollection.total")) <= 0)
      return names;
    for (const json::Value &row : bs2api::requiredArray(reply, "CustomFieldCollection.rows").elements()) {
      if (!names.isEmpty())
        names += u';';
      names += bs2::requiredMember(row, "name").text();
    }
    return names;
  } catch (const std::exception &e) {
    throw Exception(u"ERROR getCUF: Biostar2 - /api/setting/custom_fields -> "_s + bs2api::messageOf(e));
  }
}

// --- Creation, removal and changes ---

json::Value TDM_BS2API::addUser(TResponse &response, TUser &usr, bool _endpoint) {
  QString body;
  try {
    if (utcYear(usr.StartDatetime) < 2001)
      usr.StartDatetime = bs2api::utcAt(2001, 1, 1, 0, 0);
    if (utcYear(usr.ExpiryDatetime) < 2001)
      usr.ExpiryDatetime = bs2api::utcAt(2001, 1, 1, 23, 59);
    cleanContactFields(usr);

    QString cards;
    if (!usr.Cards.empty()) {
      cards = u",\"cards\":["_s;
      for (std::size_t i = 0; i < usr.Cards.size(); ++i) {
        if (i > 0)
          cards += u',';
        cards += u"{\"id\":\""_s + json::escape(usr.Cards[i].Id) + u"\"}"_s;
      }
      cards += u']';
    }

    body = u"{\"User\": {\"user_id\":\""_s + json::escape(usr.UserId) + u'"' + u",\"name\":\""_s +
           json::escape(usr.Name()) + u'"';
    if (!isBlank(usr.Email))
      body += u",\"email\":\""_s + json::escape(usr.Email) + u'"';
    body += u",\"phone\":\""_s + json::escape(usr.PhoneNumber) + u'"' + u",\"user_group_id\":{\"id\":"_s;
    body += bs2api::decimalId(usr.UserGroup.Id, u"The user group id") + u'}';
    body += u",\"disabled\":\""_s + json::escape(usr.Disabled) + u'"' + u",\"start_datetime\":\""_s +
            bs2::isoUtcText(usr.StartDatetime) + u'"' + u",\"expiry_datetime\":\""_s +
            bs2::isoUtcText(usr.ExpiryDatetime) + u'"' + u",\"user_title\":\""_s +
            json::escape(usr.UserTitle) + u'"' + u",\"department\":\""_s + json::escape(usr.Department) +
            u'"' + cards + u"}}"_s;

    const json::Value reply = restObject(net::Method::Post, u"users"_s, body);
    CheckResponse(response, reply);
    if (_endpoint)
      response.endpoint = u"POST "_s + url + u"users"_s + kCrLf + body;
    return reply;
  } catch (const std::exception &e) {
    throw Exception(body + kCrLf + bs2api::messageOf(e));
  }
}

json::Value TDM_BS2API::delUser(TResponse &response, const QString &user_id) {
  return guarded([&] {
    const json::Value reply =
        restObject(net::Method::Delete, u"users?id="_s + bs2api::queryValue(user_id), std::nullopt);
    CheckResponse(response, reply);
    return reply;
  });
}

json::Value TDM_BS2API::putUser(TResponse &response, TUser &usr, bool upg_name, bool upg_email,
                                bool upg_phone, bool upg_user_group_id, bool upg_disabled,
                                bool upg_start_datetime, bool upg_expiry_datetime, bool upg_user_title,
                                bool upg_department) {
  QString body;
  try {
    const int startYear = utcYear(usr.StartDatetime);
    if (startYear < 2001)
      usr.StartDatetime = bs2api::utcAt(2001, 1, 1, 0, 0);
    else if (startYear > 2030)
      usr.StartDatetime = bs2api::utcAt(2030, 12, 31, 0, 0);
    const int expiryYear = utcYear(usr.ExpiryDatetime);
    if (expiryYear < 2001)
      usr.ExpiryDatetime = bs2api::utcAt(2001, 1, 1, 23, 59);
    else if (expiryYear > 2030)
      usr.ExpiryDatetime = bs2api::utcAt(2030, 12, 31, 23, 59);
    cleanContactFields(usr);

    body = u"{\"User\": {"_s;
    if (upg_name)
      body += stringMember("name", usr.Name());
    if (upg_email)
      body += stringMember("email", usr.Email);
    if (upg_phone)
      body += stringMember("phone", usr.PhoneNumber);
    if (upg_user_group_id) {
      body += u"\"user_group_id\":{\"id\":"_s;
      body += bs2api::decimalId(usr.UserGroup.Id, u"The user group id") + u"},"_s;
    }
    if (upg_disabled)
      body += stringMember("disabled", usr.Disabled);
    if (upg_start_datetime)
      body += stringMember("start_datetime", bs2::isoUtcText(usr.StartDatetime));
    if (upg_expiry_datetime)
      body += stringMember("expiry_datetime", bs2::isoUtcText(usr.ExpiryDatetime));
    if (upg_user_title)
      body += stringMember("user_title", usr.UserTitle);
    if (upg_department)
      body += stringMember("department", usr.Department);
    if (body.endsWith(u','))
      body.chop(1);
    body += u"}}"_s;

    const json::Value reply =
        restObject(net::Method::Put, u"users/"_s + bs2api::pathSegment(usr.UserId), body);
    CheckResponse(response, reply);
    return reply;
  } catch (const std::exception &e) {
    throw Exception(bs2api::messageOf(e) + u"["_s + body + u"]"_s);
  }
}

json::Value TDM_BS2API::putUser(TResponse &response, const QString &t_user_id, const QString &field,
                                const QString &value) {
  return guarded([&] {
    const QString body =
        u"{\"User\": {\""_s + json::escape(field) + u"\":\""_s + json::escape(value) + u"\"}"_s + u"}"_s;
    return putUser(response, t_user_id, body);
  });
}

json::Value TDM_BS2API::putUser(TResponse &response, const QString &t_user_id, const QString &body) {
  return guarded([&] {
    const json::Value reply =
        restObject(net::Method::Put, u"users/"_s + bs2api::pathSegment(t_user_id), body);
    CheckResponse(response, reply);
    return reply;
  });
}
