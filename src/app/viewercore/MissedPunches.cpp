#include "app/viewercore/MissedPunches.h"

#include "settings/AcceptedCodes.h"

#include "app/viewercore/Punch.h"
#include "bs2api/BS2_API_Socket_D12.h"
#include "bs2records/Marcatge.h"
#include "bs2records/RowsRead.h"
#include "core/Exception.h"

#include <QSet>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

QString searchTime(const QDateTime &moment) {
  return moment.toUTC().toString(u"yyyy-MM-ddTHH:mm:ss.zzz'Z'"_s);
}

QDateTime loggedMoment(const QString &text) { return serverDateTime(text); }

QString personOf(const TMarcatge &row) {
  return row.User.Id.isEmpty() ? QString() : personLine(row.User.Name, row.User.Id);
}

QString localText(const QDateTime &moment) { return moment.toLocalTime().toString(u"yyyy-MM-dd HH:mm:ss"_s); }

} // namespace

QString acceptedCodesList(const QString &eventTypePunches) {
  return AcceptedCodes(eventTypePunches).searchList();
}

MissedPunchSearch missedPunchSearch(const QDateTime &lostAt, const QDateTime &recoveredAt,
                                    const QStringList &selectedDevices, const QString &eventTypePunches) {
  MissedPunchSearch search;
  search.from = searchTime(lostAt);
  search.to = searchTime(recoveredAt);
  search.eventTypes = acceptedCodesList(eventTypePunches);
  search.devices = selectedDevices;
  return search;
}

std::vector<MissedPunch> missedPunchRows(std::vector<TMarcatge> rows) {
  std::stable_sort(rows.begin(), rows.end(), [](const TMarcatge &a, const TMarcatge &b) {
    return loggedMoment(a.Datetime) < loggedMoment(b.Datetime);
  });
  std::vector<MissedPunch> out;
  out.reserve(rows.size());
  for (const TMarcatge &row : rows) {
    const QDateTime moment = loggedMoment(row.Datetime);
    out.push_back(
        MissedPunch{personOf(row), row.Device.Name.isEmpty() ? row.Device.Id : row.Device.Name,
                    moment.isValid() ? localText(moment) : row.Datetime, MissedPunch::Kind::Missed,
                    punchKey(QString::number(row.Id), moment, row.Device.Id, row.User.Id, QString())});
  }
  return out;
}

MissedPunch listedPunch(const Punch &punch, MissedPunch::Kind kind) {
  MissedPunch row;
  row.person = punch.userId ? personLine(punch.userName, *punch.userId) : QString();
  row.device = punch.deviceName && !punch.deviceName->isEmpty() ? *punch.deviceName
                                                                : punch.deviceId.value_or(QString());
  row.time = punch.time.isValid() ? localText(punch.time) : QString();
  row.kind = kind;
  row.key = punch.key;
  return row;
}

DeviceMissed fetchMissedAt(TDM_BS2API &api, const MissedPunchSearch &search, const QString &device,
                           std::size_t bound) {
  DeviceMissed out;
  if (search.isEmpty())
    return out;
  QSet<QString> seen;
  QString from = search.from;
  for (;;) {
    RowsRead<TMarcatge> read;
    TResponse response;
    // Row by row: one row the program cannot read never costs the outage's other punches.
    api.getEventsByRow(response, read, from, search.to, device, search.eventTypes, false);
    if (!response.ok)
      throw Exception(u"ERROR getEvents: "_s + response.message);
    const bool full = read.rows.size() >= kEventPageRows;
    out.unreadable += static_cast<int>(read.unreadableCount());
    std::vector<TMarcatge> page = read.readable();
    // The next page starts at this page's last moment, which repeats the rows of that moment.
    const QString last = page.empty() ? QString() : page.back().Datetime;
    for (MissedPunch &row : missedPunchRows(std::move(page))) {
      if (!row.key.isEmpty() && seen.contains(row.key))
        continue;
      seen.insert(row.key);
      if (out.rows.size() >= bound) {
        out.cut = true;
        return out;
      }
      out.rows.push_back(std::move(row));
    }
    const QDateTime next = loggedMoment(last);
    if (!full || !next.isValid())
      return out;
    const QString nextFrom = next.toUTC().toString(u"yyyy-MM-ddTHH:mm:ss.zzz'Z'"_s);
    if (nextFrom == from) { // a whole page of one moment: nothing more can be asked
      out.cut = true;
      return out;
    }
    from = nextFrom;
  }
}

std::vector<MissedPunch> fetchMissedPunches(TDM_BS2API &api, const MissedPunchSearch &search) {
  std::vector<MissedPunch> rows;
  for (const QString &device : search.devices)
    for (MissedPunch &row : fetchMissedAt(api, search, device, std::numeric_limits<std::size_t>::max()).rows)
      rows.push_back(std::move(row));
  std::stable_sort(rows.begin(), rows.end(),
                   [](const MissedPunch &a, const MissedPunch &b) { return a.time < b.time; });
  return rows;
}
