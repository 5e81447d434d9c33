#include "app/viewercore/MissedPunches.h"

#include "bs2api/BS2_API_Socket_D12.h"
#include "bs2records/Marcatge.h"
#include "core/Exception.h"

#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QString searchTime(const QDateTime &moment) {
  return moment.toUTC().toString(u"yyyy-MM-ddTHH:mm:ss.zzz'Z'"_s);
}

QDateTime loggedMoment(const QString &text) {
  QDateTime moment = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!moment.isValid())
    moment = QDateTime::fromString(text, Qt::ISODate);
  return moment;
}

QString personOf(const TMarcatge &row) {
  if (row.User.Id.isEmpty())
    return QString();
  const QString id = u"(Id. "_s + row.User.Id + u")"_s;
  return row.User.Name.isEmpty() ? id : row.User.Name + u" "_s + id;
}

} // namespace

QString acceptedCodesList(const QString &eventTypePunches) {
  static const QRegularExpression quotedCode(u"'(\\d+)'"_s);
  QStringList codes;
  for (const QRegularExpressionMatch &match : quotedCode.globalMatch(eventTypePunches))
    if (!codes.contains(match.captured(1)))
      codes.append(match.captured(1));
  return codes.join(u',');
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
    out.push_back(MissedPunch{personOf(row), row.Device.Name.isEmpty() ? row.Device.Id : row.Device.Name,
                              moment.isValid() ? moment.toLocalTime().toString(u"yyyy-MM-dd HH:mm:ss"_s)
                                               : row.Datetime});
  }
  return out;
}

std::vector<MissedPunch> fetchMissedPunches(TDM_BS2API &api, const MissedPunchSearch &search) {
  if (search.isEmpty())
    return {};
  std::vector<TMarcatge> rows;
  for (const QString &device : search.devices) {
    TResponse response;
    api.getEvents(response, rows, search.from, search.to, device, search.eventTypes, false);
    if (!response.ok)
      throw Exception(u"ERROR getEvents: "_s + response.message);
  }
  return missedPunchRows(std::move(rows));
}
