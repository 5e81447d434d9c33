#include "app/viewercore/MissedPunchLog.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString kCutLine = u"The server's log held more punches than the list takes."_s;

QString unreadableLine(int count) {
  return count == 1 ? u"1 event could not be read"_s : u"%1 events could not be read"_s.arg(count);
}

QString punchCount(std::size_t count) {
  if (count == 0)
    return u"no punch missed"_s;
  return count == 1 ? u"1 punch"_s : u"%1 punches"_s.arg(count);
}

} // namespace

void MissedPunchLog::addOutage(const QDateTime &from, const QDateTime &to,
                               const std::vector<MissedPunch> &punches, bool cut, int unreadable) {
  auto outage = std::find_if(m_outages.begin(), m_outages.end(),
                             [&from](const OutagePunches &known) { return known.from == from; });
  if (outage == m_outages.end()) {
    OutagePunches fresh;
    fresh.from = from;
    fresh.to = to;
    // Searches end in any order (a failed part is tried again later): the list stays by date.
    const auto later = std::find_if(m_outages.begin(), m_outages.end(),
                                    [&from](const OutagePunches &known) { return known.from > from; });
    outage = m_outages.insert(later, std::move(fresh));
  }
  outage->to = std::max(outage->to, to);
  outage->punches.insert(outage->punches.end(), punches.begin(), punches.end());
  // Each device's part comes oldest first; together they are put in order of time.
  std::stable_sort(outage->punches.begin(), outage->punches.end(),
                   [](const MissedPunch &a, const MissedPunch &b) { return a.time < b.time; });
  outage->cut = outage->cut || cut;
  outage->unreadable += std::max(0, unreadable);
  dropOldest();
}

void MissedPunchLog::addLate(const std::vector<MissedPunch> &punches) {
  m_late.insert(m_late.end(), punches.begin(), punches.end());
  dropOldest();
}

std::size_t MissedPunchLog::rowCount() const {
  std::size_t count = m_late.size();
  for (const OutagePunches &outage : m_outages)
    count += outage.punches.size();
  return count;
}

void MissedPunchLog::dropOldest() {
  std::size_t excess = rowCount() > maxRows ? rowCount() - maxRows : 0;
  // The oldest outages' rows go first, then the oldest late ones; an outage keeps its heading.
  for (OutagePunches &outage : m_outages) {
    const std::size_t drop = std::min(excess, outage.punches.size());
    outage.punches.erase(outage.punches.begin(), outage.punches.begin() + static_cast<std::ptrdiff_t>(drop));
    excess -= drop;
  }
  m_late.erase(m_late.begin(), m_late.begin() + static_cast<std::ptrdiff_t>(std::min(excess, m_late.size())));
}

std::vector<MissedPunch> MissedPunchLog::allRows() const {
  std::vector<MissedPunch> rows;
  for (const OutagePunches &outage : m_outages)
    rows.insert(rows.end(), outage.punches.begin(), outage.punches.end());
  rows.insert(rows.end(), m_late.begin(), m_late.end());
  return rows;
}

QString MissedPunchLog::rowLine(const MissedPunch &punch) {
  const QString line =
      punch.time + u"  "_s + (punch.person.isEmpty() ? u"-"_s : punch.person) + u"  "_s + punch.device;
  return punch.kind == MissedPunch::Kind::Late ? line + u"  (late)"_s : line;
}

QString MissedPunchLog::outageHeading(const OutagePunches &outage) {
  const bool sameDay = outage.from.date() == outage.to.date();
  return u"Link down from "_s + outage.from.toString(u"yyyy-MM-dd HH:mm:ss"_s) + u" to "_s +
         outage.to.toString(sameDay ? u"HH:mm:ss"_s : u"yyyy-MM-dd HH:mm:ss"_s);
}

QString MissedPunchLog::tooltipText() const {
  QStringList lines;
  if (!m_outages.empty()) {
    const OutagePunches &latest = m_outages.back();
    lines << outageHeading(latest) + u": "_s + punchCount(latest.punches.size());
    const std::size_t first = latest.punches.size() > tooltipRows ? latest.punches.size() - tooltipRows : 0;
    for (std::size_t i = first; i < latest.punches.size(); ++i)
      lines << rowLine(latest.punches[i]);
    if (first > 0)
      lines << u"... (click for all)"_s;
    if (latest.cut)
      lines << kCutLine;
    if (latest.unreadable > 0)
      lines << unreadableLine(latest.unreadable);
    if (m_outages.size() > 1)
      lines << (m_outages.size() == 2
                    ? u"1 earlier outage in the list (click)"_s
                    : u"%1 earlier outages in the list (click)"_s.arg(m_outages.size() - 1));
  }
  if (!m_late.empty()) {
    if (!lines.isEmpty())
      lines << QString();
    lines << u"Punches too late to show: "_s + QString::number(m_late.size());
    const std::size_t first = m_late.size() > tooltipRows ? m_late.size() - tooltipRows : 0;
    for (std::size_t i = first; i < m_late.size(); ++i)
      lines << rowLine(m_late[i]);
    if (first > 0)
      lines << u"... (click for all)"_s;
  }
  return lines.join(u'\n');
}

QStringList MissedPunchLog::listLines() const {
  QStringList lines;
  for (auto outage = m_outages.rbegin(); outage != m_outages.rend(); ++outage) {
    lines << outageHeading(*outage) + u": "_s + punchCount(outage->punches.size());
    for (const MissedPunch &punch : outage->punches)
      lines << rowLine(punch);
    if (outage->cut)
      lines << kCutLine;
    if (outage->unreadable > 0)
      lines << unreadableLine(outage->unreadable);
  }
  if (!m_late.empty()) {
    lines << u"Punches too late to show: "_s + QString::number(m_late.size());
    for (const MissedPunch &punch : m_late)
      lines << rowLine(punch);
  }
  if (lines.isEmpty())
    lines << u"No punches were missed"_s;
  return lines;
}
