// doors list and open, event-types, wiegand-formats.
#include "vistrel-server/CommandSupport.h"
#include "vistrel-server/Commands.h"

#include "bs2api/BS2BodyValues.h"
#include "bs2api/BS2_API_Socket_D12.h"

#include <limits>

using namespace Qt::StringLiterals;

namespace cli {

int runDoorsList(Invocation &invocation) {
  invocation.expectArguments(0, QString());
  TResponse response;
  std::vector<TIdName> doors;
  invocation.api().DoorList(response, doors);
  if (!response.ok)
    refused(u"the door list"_s, response.message, response.code);
  Output out(invocation.format(), {"id", "name"});
  for (const TIdName &door : doors)
    out.row({door.Id, door.Name});
  out.finish();
  return kExitDone;
}

int runDoorsOpen(Invocation &invocation) {
  invocation.expectArguments(1, u"the door's ID"_s);
  bool ok = false;
  const int id = invocation.positional().first().toInt(&ok);
  if (!ok || id < 1)
    throw UsageError(u"the door's ID is a whole number from 1, not \""_s + invocation.positional().first() +
                     u'"');
  TResponse response;
  rethrowNotFound([&] { invocation.api().DoorOpen(response, id); }, u"door "_s + QString::number(id));
  if (!response.ok)
    refused(u"to open door "_s + QString::number(id), response.message, response.code);
  return kExitDone;
}

int runEventTypes(Invocation &invocation) {
  invocation.expectArguments(0, QString());
  const QStringList filters = invocation.values(u"--match"_s);
  TDM_BS2API &api = invocation.api();
  TResponse response;
  Output out(invocation.format(), {"code", "name", "description"});
  if (filters.isEmpty()) {
    const json::Value reply = api.getEventTypes(response);
    if (!response.ok)
      refused(u"the list of event types"_s, response.message, response.code);
    bs2api::forEachRow(reply, "EventTypeCollection", [&](const json::Value &row) {
      out.row({text(row, "code"), text(row, "name"), text(row, "description")});
    });
  } else {
    TEventTypes types;
    api.getEventTypesList(response, types, filters);
    if (!response.ok)
      refused(u"the list of event types"_s, response.message, response.code);
    for (const TEventType &type : types.eventTypes)
      out.row({QString::number(type.Code), type.Name, type.Description});
  }
  out.finish();
  return kExitDone;
}

int runWiegandFormats(Invocation &invocation) {
  invocation.expectArguments(0, QString());
  TResponse response;
  TWiegandFormats formats;
  invocation.api().getWiegandFormats(response, formats);
  if (!response.ok)
    refused(u"the list of Wiegand formats"_s, response.message, response.code);
  Output out(invocation.format(), {"id", "name", "length", "description"});
  for (const TWiegandFormat &format : formats.wiegandFormat)
    out.row({format.Id, format.Name, QString::number(format.Length), format.Description});
  out.finish();
  return kExitDone;
}

} // namespace cli
