// TDM_BS2API: user groups (search, list, creation) and cards (pages, look-up by number, creation).
#include "bs2api/BS2_API_Socket_D12.h"

#include "bs2api/BS2BodyValues.h"
#include "bs2api/BS2Reply.h"
#include "bs2records/ValueRules.h"
#include "net/HttpClient.h"

using namespace Qt::StringLiterals;
using bs2api::emptyObject;
using bs2api::guarded;

namespace {

constexpr int kCardPageSize = 200;

// Fills the card from a row of the card list: each member only when present.
void loadCardRow(TCard &card, const json::Value &row) {
  if (std::optional<json::Value> v = row.member("card_id"))
    card.CardId = v->text();
  if (std::optional<json::Value> v = row.member("id"))
    card.Id = v->text();
  if (std::optional<json::Value> v = row.member("display_card_id"))
    card.DisplayCardId = v->text();
  if (std::optional<json::Value> v = row.member("status"))
    card.Status = bs2::toInteger(*v);
  if (std::optional<json::Value> v = row.member("is_blocked"))
    card.IsBlocked = bs2::toBoolean(*v);
  if (std::optional<json::Value> v = row.member("is_assigned"))
    card.IsAssigned = bs2::toBoolean(*v);
  if (std::optional<json::Value> v = row.member("mobile_card"))
    card.MobileCard = bs2::toBoolean(*v);
  if (std::optional<json::Value> owner = row.member("user_id")) {
    if (std::optional<json::Value> v = owner->member("user_id"))
      card.UserId = v->text();
    if (std::optional<json::Value> v = owner->member("name"))
      card.UserName = v->text();
  }
}

struct PageSearch {
  std::optional<json::Value> match; // the first row whose "card_id" is exactly the number
  qsizetype rows = 0;               // rows looked at
};

PageSearch searchPage(const json::Value &page, const QString &card_id) {
  PageSearch found;
  for (const json::Member &member : page.members()) {
    if (!member.nameIs("CardCollection"))
      continue;
    for (const json::Member &field : member.value().members()) {
      if (!field.nameIs("rows"))
        continue;
      if (!field.value().isArray())
        break;
      for (const json::Value &row : field.value().elements()) {
        ++found.rows;
        const std::optional<json::Value> number = row.member("card_id");
        if (number && number->text() == card_id) {
          found.match = row;
          return found;
        }
      }
    }
  }
  return found;
}

} // namespace

// --- User groups ---

json::Value TDM_BS2API::getUserGroups(TResponse &response, TUserGroups &userGroups) {
  return guarded([&] {
    const json::Value reply = restObject(net::Method::Post, u"v2/user_groups/search"_s, u"{}"_s);
    // Rows are taken whatever the check says.
    bs2api::forEachRow(reply, "UserGroupCollection", [&](const json::Value &row) {
      userGroups.userGroup.emplace_back();
      userGroups.userGroup.back().Load(row);
    });
    CheckResponse(response, reply);
    return reply;
  });
}

json::Value TDM_BS2API::BS2_getUserGroups(TResponse &response, T2UserGroups &userGroups) {
  return guarded([&] {
    const json::Value reply = restObject(net::Method::Get, u"user_groups"_s, std::nullopt);
    bs2api::forEachRow(reply, "UserGroupCollection", [&](const json::Value &row) {
      userGroups.userGroup.emplace_back();
      userGroups.userGroup.back().Load(row);
    });
    CheckResponse(response, reply);
    return reply;
  });
}

json::Value TDM_BS2API::addUserGroups(TResponse &response, const QString &t_name,
                                      const QString &t_parent_id) {
  return guarded([&] {
    const QString body = u"{\"UserGroup\": {\"parent_id\":{\"id\":"_s +
                         bs2api::decimalId(t_parent_id, u"The parent group id") + u"}"_s + u",\"name\":\""_s +
                         json::escape(t_name) + u"\""_s + u"}"_s + u"}"_s;
    const json::Value reply = restObject(net::Method::Post, u"user_groups"_s, body);
    CheckResponse(response, reply);
    return reply;
  });
}

// --- Cards ---

json::Value TDM_BS2API::getCards(TResponse &response, int &total, int offset, int limit) {
  return guarded([&] {
    net::Request request = sessionRequest(net::Method::Get, url + u"cards"_s, std::nullopt);
    request.query = {{u"offset"_s, QString::number(offset)}, {u"limit"_s, QString::number(limit)}};
    const json::Value reply = sessionReplyObject(send(request));
    total = 0;
    for (const json::Member &member : reply.members()) {
      if (!member.nameIs("CardCollection"))
        continue;
      for (const json::Member &field : member.value().members()) {
        if (field.nameIs("total")) {
          total = bs2::toInteger(field.value());
          break;
        }
      }
    }
    CheckResponse(response, reply);
    return reply;
  });
}

std::optional<json::Value> TDM_BS2API::getCard(TResponse &response, TCard &card, const QString &card_id) {
  return guarded([&]() -> std::optional<json::Value> {
    int offset = 0;
    int total = 0;
    for (;;) {
      const json::Value page = getCards(response, total, offset, kCardPageSize);
      if (!response.ok)
        return emptyObject();
      response.ok = false; // from here on: found
      const PageSearch found = searchPage(page, card_id);
      if (found.match) {
        response.ok = true;
        loadCardRow(card, *found.match);
        return found.match;
      }
      // An empty page ends the look-up too: a total that the rows never reach must not keep it
      // asking. Compared in 64 bits, so a total near the integer limit cannot wrap the offset.
      if (found.rows == 0 || qint64(offset) + kCardPageSize >= total)
        return std::nullopt;
      offset += kCardPageSize;
    }
  });
}

json::Value TDM_BS2API::postCard(TResponse &response, TCard_Id card_type_id, std::uint8_t card_type_type,
                                 const QString &card_id, const QString &wiegand_format_id) {
  return guarded([&] {
    const QString body =
        u"{\"CardCollection\": {\"rows\": [{\"card_type\": {\"id\":\""_s +
        QString::number(int(card_type_id)) + u"\",\"type\":\""_s + QString::number(int(card_type_type)) +
        u"\"},"_s + u"\"card_id\":\""_s + json::escape(card_id) + u"\","_s + u"\"display_card_id\":\""_s +
        json::escape(card_id) + u"\","_s + u"\"idDel\":false,"_s + u"\"wiegand_format_id\": {\"id\":\""_s +
        json::escape(wiegand_format_id) + u"\"}"_s + u"}]}"_s + u"}"_s;
    const json::Value reply = restObject(net::Method::Post, u"cards"_s, body);
    CheckResponse(response, reply);
    return reply;
  });
}

QString TDM_BS2API::postCard(TResponse &response, QString &new_card_id, TCard_Id card_type_id,
                             std::uint8_t card_type_type, const QString &card_id,
                             const QString &wiegand_format_id) {
  return guarded([&] {
    new_card_id.clear();
    const QString text =
        postCard(response, card_type_id, card_type_type, card_id, wiegand_format_id).toCompact();
    if (!response.ok)
      return text;
    const json::Value reply = json::Value::parse(text);
    if (reply.has("CardCollection") &&
        bs2::toInteger(bs2::requiredMember(reply, "CardCollection.total")) > 0) {
      const json::Value rows = bs2api::requiredArray(reply, "CardCollection.rows");
      if (rows.size() == 0)
        throw Exception(u"\"CardCollection.rows\" is empty"_s);
      new_card_id = bs2::requiredMember(rows.at(0), "id").text();
    } else {
      response.ok = false;
    }
    return text;
  });
}
