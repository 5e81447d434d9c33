#pragma once

#include "vistrel-server/Output.h"

#include "bs2api/BS2_API_Socket_D12.h"

#include <QByteArray>
#include <QHash>
#include <QList>

namespace cli {

// The columns of "events search", one per event.
const QList<QByteArray> &eventColumns();

struct EventSearchResult {
  qint64 printed = 0;
  bool more = false;  // the window held more events than the limit let out
  TResponse response; // of the last page: ok false when the server refused one
};

// The events of the filter's window into out, page by page as they come (one page held at a time),
// at most `limit` of them. typeNames gives the event type's name for a row that carries only the
// code. Progress, when given, hears the count after each page.
EventSearchResult writeEvents(TDM_BS2API &api, const bs2api::EventFilter &filter, qint64 limit, int pageSize,
                              Output &out, const QHash<QByteArray, QByteArray> &typeNames = {},
                              Progress *progress = nullptr);

} // namespace cli
