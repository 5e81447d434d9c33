// TDM_BS2API: the event log search (after a moment, or within a window) and its export to a file.
#include "bs2api/BS2_API_Socket_D12.h"

#include "bs2api/BS2BodyValues.h"
#include "bs2api/BS2Reply.h"
#include "bs2records/ValueRules.h"
#include "net/HttpClient.h"

using namespace Qt::StringLiterals;
using bs2api::guarded;

namespace {

const QString kEventTypes = u"The event type list"_s;
const QString kDevices = u"The device list"_s;

// Calls `read` with every row of every "EventCollection", in order. A "rows" that is no array (a
// single object in place of the array) is an error, never a silent 0 rows.
template <class Read> void forEachEventRow(const json::Value &reply, Read &&read) {
  for (const json::Member &member : reply.members()) {
    if (!member.nameIs("EventCollection"))
      continue;
    for (const json::Member &field : member.value().members()) {
      if (!field.nameIs("rows"))
        continue;
      if (!field.value().isArray())
        throw Exception(u"\"EventCollection.rows\" is not an array"_s);
      for (const json::Value &row : field.value().elements())
        read(row);
    }
  }
}

// Each record is in the list before it is loaded: one whose load fails stays, partly filled, and
// the error ends the walk.
void appendEventRows(const json::Value &reply, std::vector<TMarcatge> &marcatges) {
  forEachEventRow(reply, [&marcatges](const json::Value &row) {
    marcatges.emplace_back();
    marcatges.back().Load(row);
  });
}

// A row whose load fails is kept with why, and the walk goes on.
void appendEventRowsByRow(const json::Value &reply, RowsRead<TMarcatge> &marcatges) {
  forEachEventRow(reply, [&marcatges](const json::Value &row) {
    RowRead<TMarcatge> &read = marcatges.rows.emplace_back();
    try {
      read.record.Load(row);
    } catch (const Exception &e) {
      read.error = e.message().isEmpty() ? u"The event row could not be read"_s : e.message();
    }
  });
}

QString searchAfterBody(const QString &t_datetime_ultim_llegit, const QString &t_device,
                        const QString &t_evttyp, int t_limit) {
  bs2api::checkJsonList(t_evttyp, kEventTypes);
  QString after;
  if (!t_datetime_ultim_llegit.isEmpty())
    after = u"{\"column\": \"datetime\",\"operator\": 5,\"values\": [\""_s +
            bs2api::normalisedUtc(t_datetime_ultim_llegit) + u"\"]},"_s;
  return u"{\"Query\":{\"limit\":"_s + QString::number(t_limit) + u","_s + u"\"conditions\":["_s + after +
         u"{\"column\": \"device_id\",\"operator\":0,\"values\":[\""_s + json::escape(t_device) + u"\"]},"_s +
         u"{\"column\":\"event_type_id\",\"operator\":2,\"values\":["_s + t_evttyp + u"]}"_s + u"],"_s +
         u"\"orders\": ["_s + u"{\"column\": \"datetime\",\"descending\": false}"_s + u"]"_s + u"}"_s +
         u"}"_s;
}

QString searchWindowBody(const QString &t_dInici, const QString &t_dFi, const QString &t_device,
                         const QString &t_evttyp, bool t_descending) {
  bs2api::checkJsonList(t_evttyp, kEventTypes);
  return u"{\"Query\":{\"limit\":3000,\"conditions\":[{\"column\":\"datetime\",\"operator\":3,\"values\":[\""_s +
         json::escape(t_dInici) + u"\",\""_s + json::escape(t_dFi) + u"\"]},"_s +
         u"{\"column\": \"device_id\",\"operator\":0,\"values\":[\""_s + json::escape(t_device) + u"\"]},"_s +
         u"{\"column\":\"event_type_id\",\"operator\":2,\"values\":["_s + t_evttyp + u"]}"_s + u"],"_s +
         u"\"orders\":["_s + u"{\"column\":\"datetime\",\"descending\":"_s +
         (t_descending ? u"true"_s : u"false"_s) + u"}"_s + u"]"_s + u"}"_s + u"}"_s;
}

} // namespace

json::Value TDM_BS2API::getEvents(TResponse &response, std::vector<TMarcatge> &marcatges,
                                  const QString &t_datetime_ultim_llegit, const QString &t_device,
                                  const QString &t_evttyp, int t_limit) {
  return guarded([&] {
    const QString body = searchAfterBody(t_datetime_ultim_llegit, t_device, t_evttyp, t_limit);
    const json::Value reply = restObject(net::Method::Post, u"events/search"_s, body);
    CheckResponse(response, reply);
    if (response.ok)
      appendEventRows(reply, marcatges);
    return reply;
  });
}

json::Value TDM_BS2API::getEvents(TResponse &response, std::vector<TMarcatge> &marcatges,
                                  const QString &t_dInici, const QString &t_dFi, const QString &t_device,
                                  const QString &t_evttyp, bool t_descending) {
  return guarded([&] {
    const QString body = searchWindowBody(t_dInici, t_dFi, t_device, t_evttyp, t_descending);
    const json::Value reply = restObject(net::Method::Post, u"events/search"_s, body);
    CheckResponse(response, reply);
    if (response.ok)
      appendEventRows(reply, marcatges);
    return reply;
  });
}

json::Value TDM_BS2API::getEventsByRow(TResponse &response, RowsRead<TMarcatge> &marcatges,
                                       const QString &t_datetime_ultim_llegit, const QString &t_device,
                                       const QString &t_evttyp, int t_limit) {
  return guarded([&] {
    const QString body = searchAfterBody(t_datetime_ultim_llegit, t_device, t_evttyp, t_limit);
    const json::Value reply = restObject(net::Method::Post, u"events/search"_s, body);
    CheckResponse(response, reply);
    if (response.ok)
      appendEventRowsByRow(reply, marcatges);
    return reply;
  });
}

json::Value TDM_BS2API::getEventsByRow(TResponse &response, RowsRead<TMarcatge> &marcatges,
                                       const QString &t_dInici, const QString &t_dFi, const QString &t_device,
                                       const QString &t_evttyp, bool t_descending) {
  return guarded([&] {
    const QString body = searchWindowBody(t_dInici, t_dFi, t_device, t_evttyp, t_descending);
    const json::Value reply = restObject(net::Method::Post, u"events/search"_s, body);
    CheckResponse(response, reply);
    if (response.ok)
      appendEventRowsByRow(reply, marcatges);
    return reply;
  });
}

QString TDM_BS2API::getEventsExport(TResponse &response, const QString &t_datetime_inici,
                                    const QString &t_datetime_fi, const QString &t_evttyp,
                                    const QString &t_devices, int t_limit) {
  QString body;
  try {
    const QString from = bs2api::normalisedUtc(t_datetime_inici);
    const QString to = bs2api::normalisedUtc(t_datetime_fi);
    // "all" (exactly) leaves the condition out; anything else must be a list.
    QString typeCondition;
    if (t_evttyp != u"all"_s) {
      bs2api::checkJsonList(t_evttyp, kEventTypes);
      typeCondition = u",{\"column\":\"event_type_id\",\"operator\":2,\"values\":["_s + t_evttyp + u"]}"_s;
    }
    QString deviceCondition;
    if (t_devices != u"all"_s) {
      bs2api::checkJsonList(t_devices, kDevices);
      deviceCondition = u",{\"column\":\"device_id\",\"operator\":0,\"values\":["_s + t_devices + u"]}"_s;
    }
    body =
        u"{\"Query\":{\"limit\":"_s + QString::number(t_limit) + u","_s + u"\"conditions\":["_s +
        u"{\"column\": \"datetime\",\"operator\": 3,\"values\": [\""_s + from + u"\",\""_s + to + u"\"]}"_s +
        deviceCondition + typeCondition + u"],"_s +
        u"\"columns\": [\"datetime\",\"door_id.name\",\"device_id.id\",\"device_id.name\",\"user_group_id\","
        u"\"user_id\",\"event_type_id\",\"tna_key\"],"_s +
        u"\"headers\": [\"Date\",\"Door\",\"Device ID\",\"Device\",\"User Group\",\"User\",\"Event\","
        u"\"TNA Key\"],"_s +
        u"\"orders\": [{\"column\": \"datetime\",\"descending\": false}]"_s + u"}"_s + u"}"_s;
    const json::Value reply = restObject(net::Method::Post, u"events/export"_s, body);
    CheckResponse(response, reply);
    if (!response.ok)
      return QString();
    const std::optional<json::Value> file = reply.member("File");
    return file ? bs2::requiredMember(*file, "uri").text() : QString();
  } catch (const std::exception &e) {
    throw Exception(body + u"\r\n"_s + bs2api::messageOf(e));
  }
}
