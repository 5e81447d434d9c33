// events search (page by page, streamed) and events export (the server's CSV, downloaded).
#include "vistrel-server/CommandSupport.h"
#include "vistrel-server/Commands.h"
#include "vistrel-server/EventSearch.h"

#include "bs2api/BS2BodyValues.h"
#include "bs2api/BS2Errors.h"

#include <array>
#include <limits>

using namespace Qt::StringLiterals;

namespace cli {

namespace {

enum Cell { Id, Datetime, DeviceId, Device, Door, UserId, User, Group, Code, Event, kCells };

// One pass over the row's members; every view points into the row's own document.
void readEvent(const json::Value &row, std::array<QByteArrayView, kCells> &cells) {
  cells.fill(QByteArrayView());
  for (const json::Member &member : row.members()) {
    const QByteArrayView name = member.nameUtf8();
    if (name == "id") {
      cells[Id] = member.utf8();
    } else if (name == "datetime") {
      cells[Datetime] = member.utf8();
    } else if (member.kind() == json::Kind::Object) {
      const json::Value object = member.value();
      const auto pick = [&](const char *first, Cell firstCell, const char *second, Cell secondCell) {
        for (const json::Member &inner : object.members()) {
          if (inner.nameUtf8() == first)
            cells[firstCell] = inner.utf8();
          else if (second && inner.nameUtf8() == second)
            cells[secondCell] = inner.utf8();
        }
      };
      if (name == "device_id")
        pick("id", DeviceId, "name", Device);
      else if (name == "door_id")
        pick("name", Door, nullptr, Door);
      else if (name == "user_id")
        pick("user_id", UserId, "name", User);
      else if (name == "user_group_id")
        pick("name", Group, nullptr, Group);
      else if (name == "event_type_id")
        pick("code", Code, "name", Event);
    }
  }
}

QStringList eventTypeCodes(const Invocation &invocation) {
  QStringList codes;
  for (const QString &code : invocation.values(u"--type"_s))
    codes.append(decimal(code, u"--type"));
  return codes;
}

struct Window {
  QDateTime from, to;
};

Window window(const Invocation &invocation) {
  const std::optional<QDateTime> from = invocation.moment(u"--from"_s, false);
  if (!from)
    throw UsageError(u"--from is required"_s);
  const QDateTime to = invocation.moment(u"--to"_s, true).value_or(QDateTime::currentDateTime());
  if (to < *from)
    throw UsageError(u"--to is before --from"_s);
  return {*from, to};
}

// Code to name, for rows that carry only the code; empty when the server does not list them.
QHash<QByteArray, QByteArray> eventTypeNames(TDM_BS2API &api) {
  QHash<QByteArray, QByteArray> names;
  try {
    TResponse response;
    const json::Value reply = api.getEventTypes(response);
    if (response.ok)
      bs2api::forEachRow(reply, "EventTypeCollection", [&](const json::Value &row) {
        names.insert(text(row, "code").toUtf8(), text(row, "name").toUtf8());
      });
  } catch (const Exception &) {
    // the rows' own names, where they carry them, are shown all the same
  }
  return names;
}

} // namespace

const QList<QByteArray> &eventColumns() {
  static const QList<QByteArray> columns{"id",      "datetime", "device_id",  "device",     "door",
                                         "user_id", "user",     "user_group", "event_type", "event"};
  return columns;
}

EventSearchResult writeEvents(TDM_BS2API &api, const bs2api::EventFilter &filter, qint64 limit, int pageSize,
                              Output &out, const QHash<QByteArray, QByteArray> &typeNames,
                              Progress *progress) {
  EventSearchResult result;
  std::array<QByteArrayView, kCells> cells;
  // One more than the limit is asked for, to tell whether the window held more.
  api.searchEventPages(
      result.response, filter, pageSize, limit > 0 ? limit + 1 : 0,
      [&](const json::Value &row) {
        if (limit > 0 && result.printed == limit) {
          result.more = true;
          return false;
        }
        readEvent(row, cells);
        if (cells[Event].isEmpty() && !cells[Code].isEmpty()) {
          const auto name =
              typeNames.constFind(QByteArray::fromRawData(cells[Code].data(), cells[Code].size()));
          if (name != typeNames.cend())
            cells[Event] = *name;
        }
        out.row(cells);
        ++result.printed;
        return true;
      },
      [&](qint64 rows) {
        if (progress)
          progress->show(std::min(rows, result.printed));
      });
  return result;
}

int runEventsSearch(Invocation &invocation) {
  invocation.expectArguments(0, QString());
  const Window span = window(invocation);
  bs2api::EventFilter filter;
  filter.from = isoText(span.from);
  filter.to = isoText(span.to);
  filter.deviceIds = invocation.values(u"--device"_s);
  filter.userId = invocation.value(u"--user"_s).value_or(QString());
  filter.eventTypeCodes = eventTypeCodes(invocation);
  filter.newestFirst = invocation.flag(u"--newest-first"_s);
  const qint64 limit = invocation.number(kLimit, kDefaultLimit, 1, kMaxLimit);
  const int pageSize = int(invocation.number(kPageSize, 1000, 1, 10000));

  TDM_BS2API &api = invocation.api();
  const QHash<QByteArray, QByteArray> names = eventTypeNames(api);
  Output out(invocation.format(), eventColumns());
  EventSearchResult result;
  {
    Progress progress(u"events"_s);
    result = writeEvents(api, filter, limit, pageSize, out, names, &progress);
  }
  out.finish();
  if (!result.response.ok)
    refused(u"the event search"_s, result.response.message, result.response.code);
  if (result.more)
    std::fprintf(
        stderr, "%s\n",
        (u"vistrel-server: stopped after "_s + QString::number(limit) + u" events; --limit N prints more"_s)
            .toUtf8()
            .constData());
  return kExitDone;
}

int runEventsExport(Invocation &invocation) {
  invocation.expectArguments(0, QString());
  const std::optional<QString> output = invocation.value(u"--output"_s);
  if (!output || output->isEmpty())
    throw UsageError(u"--output FILE is required (\"-\": standard output)"_s);
  const Window span = window(invocation);
  QStringList devices;
  for (const QString &device : invocation.values(u"--device"_s))
    devices.append(u'"' + json::escape(device) + u'"');
  const QStringList codes = eventTypeCodes(invocation);
  const qint64 limit = invocation.number(kLimit, kDefaultLimit, 1, std::numeric_limits<int>::max());

  TDM_BS2API &api = invocation.api();
  TResponse response;
  QString uri;
  try {
    uri = api.getEventsExport(response, isoText(span.from), isoText(span.to),
                              codes.isEmpty() ? u"all"_s : codes.join(u','),
                              devices.isEmpty() ? u"all"_s : devices.join(u','), int(limit));
  } catch (const Exception &e) {
    // The export's message leads with the body it sent; the reason is its last line.
    const QString reason = e.message().section(u"\r\n"_s, -1);
    const QString status = u"HTTPProtocolError:"_s;
    if (reason.startsWith(status))
      throw bs2api::HttpStatusError(reason.mid(status.size()).toInt(), reason);
    throw Exception(reason);
  }
  if (!response.ok)
    refused(u"the export"_s, response.message, response.code);
  if (uri.isEmpty())
    throw Exception(u"the server named no export file"_s);
  writeOutput(*output, api.downloadExport(uri));
  return kExitDone;
}

} // namespace cli
