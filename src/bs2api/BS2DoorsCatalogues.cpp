// TDM_BS2API: doors (search, open), the event-type catalogue and the card Wiegand formats.
#include "bs2api/BS2_API_Socket_D12.h"

#include "bs2api/BS2BodyValues.h"
#include "bs2api/BS2Reply.h"
#include "bs2records/ValueRules.h"
#include "net/HttpClient.h"

using namespace Qt::StringLiterals;
using bs2api::guarded;

// --- Doors ---

json::Value TDM_BS2API::DoorList(TResponse &response) {
  return guarded([&] {
    const json::Value reply = restObject(
        net::Method::Post, u"v2/doors/search"_s,
        u"{\"limit\": 1000,\"search_text\": \"\",\"door_group_id\": \"1\",\"order_by\": \"name:false\"}"_s);
    CheckResponse(response, reply);
    return reply;
  });
}

json::Value TDM_BS2API::DoorList(TResponse &response, std::vector<TIdName> &doors) {
  return guarded([&] {
    const json::Value reply = DoorList(response);
    CheckResponse(response, reply);
    // Read whatever the check says; an error reply carries no collection.
    if (!reply.has("DoorCollection"))
      return reply;
    if (bs2::toInteger(bs2::requiredMember(reply, "DoorCollection.total")) <= 0)
      return reply;
    for (const json::Value &row : bs2api::requiredArray(reply, "DoorCollection.rows").elements()) {
      TIdName door;
      door.Id = bs2::requiredMember(row, "id").text();
      door.Name = bs2::requiredMember(row, "name").text();
      doors.push_back(std::move(door));
    }
    return reply;
  });
}

json::Value TDM_BS2API::DoorOpen(TResponse &response, int door_id) {
  return guarded([&] {
    const QString body = u"{\"DoorCollection\": {\"total\": 1,\"rows\": [{\"id\":"_s +
                         QString::number(door_id) + u"}]"_s + u"}"_s + u"}"_s;
    const json::Value reply = restObject(net::Method::Post, u"doors/open"_s, body);
    CheckResponse(response, reply);
    return reply;
  });
}

// --- Event types ---

json::Value TDM_BS2API::getEventTypes(TResponse &response) {
  return guarded([&] {
    const json::Value reply = restObject(net::Method::Get, u"event_types"_s, std::nullopt);
    CheckResponse(response, reply);
    return reply;
  });
}

json::Value TDM_BS2API::getEventTypesList(TResponse &response, TEventTypes &event_types,
                                          const QStringList &filter) {
  return guarded([&] {
    const json::Value reply = getEventTypes(response);
    CheckResponse(response, reply);
    if (!response.ok)
      return reply;
    bs2api::forEachRow(reply, "EventTypeCollection", [&](const json::Value &row) {
      const std::optional<json::Value> name = row.member("name");
      if (!name)
        return;
      const QString text = name->text();
      for (const QString &wanted : filter) {
        // An empty filter string never matches.
        if (!wanted.isEmpty() && text.contains(wanted)) {
          event_types.eventTypes.emplace_back();
          event_types.eventTypes.back().Load(row);
          return;
        }
      }
    });
    return reply;
  });
}

// --- Wiegand formats ---

json::Value TDM_BS2API::getWiegandFormats(TResponse &response, TWiegandFormats &wiegandFormats) {
  return guarded([&] {
    const json::Value reply = restObject(net::Method::Get, u"cards/wiegand_formats"_s, std::nullopt);
    // Rows are taken whatever the check says.
    bs2api::forEachRow(reply, "WiegandFormatCollection", [&](const json::Value &row) {
      wiegandFormats.wiegandFormat.emplace_back();
      wiegandFormats.wiegandFormat.back().Load(row);
    });
    CheckResponse(response, reply);
    return reply;
  });
}
