#include "app/viewercore/RecentPunches.h"

#include "app/viewercore/Alarm.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QString markText(RecentPunch::Mark mark) {
  switch (mark) {
  case RecentPunch::Mark::Shown:
    return u"(earlier)"_s;
  case RecentPunch::Mark::Missed:
    return u"(missed)"_s;
  case RecentPunch::Mark::Late:
    return u"(late)"_s;
  case RecentPunch::Mark::Alarm:
    return u"(alarm, earlier)"_s;
  }
  return {};
}

// The second line carries the mark, so that a punch shown again never passes for a new one.
ViewerDisplay marked(ViewerDisplay display, RecentPunch::Mark mark, const QString &time) {
  const QString line = display.groupAndTimeLine.isEmpty() ? time : display.groupAndTimeLine;
  display.groupAndTimeLine = line.isEmpty() ? markText(mark) : line + u"  "_s + markText(mark);
  display.photo.reset();
  display.startsReset = true; // it goes like any punch, after the display time
  return display;
}

QDateTime orderTime(const QDateTime &at) { return at.isValid() ? at : QDateTime::currentDateTimeUtc(); }

} // namespace

RecentPunch recentShown(ViewerDisplay display, const QImage &photo, const QString &name,
                        const QString &device, const QString &time, const QDateTime &at, const QString &key) {
  RecentPunch punch;
  punch.mark = RecentPunch::Mark::Shown;
  punch.name = name;
  punch.device = device;
  punch.time = time;
  punch.at = orderTime(at);
  punch.again = marked(std::move(display), punch.mark, time);
  punch.photo = photo;
  punch.key = key;
  return punch;
}

RecentPunch recentListed(const MissedPunch &listed) {
  RecentPunch punch;
  punch.mark = listed.kind == MissedPunch::Kind::Late ? RecentPunch::Mark::Late : RecentPunch::Mark::Missed;
  punch.name = listed.person.isEmpty() ? u"-"_s : listed.person;
  punch.device = listed.device;
  punch.time = listed.time;
  QDateTime at = QDateTime::fromString(listed.time, u"yyyy-MM-dd HH:mm:ss"_s);
  punch.at = orderTime(at);
  ViewerDisplay display;
  display.nameLine = punch.name;
  display.deviceLine = listed.device;
  punch.again = marked(display, punch.mark, listed.time);
  punch.key = listed.key;
  return punch;
}

RecentPunch recentAlarm(const Alarm &alarm, const QImage &photo) {
  RecentPunch punch;
  punch.mark = RecentPunch::Mark::Alarm;
  punch.name = alarm.person.isEmpty() ? alarm.typeName : alarm.person;
  punch.device = alarm.device;
  punch.time = alarm.time;
  punch.at = orderTime(alarm.at);
  ViewerDisplay display;
  display.nameLine = alarm.person.isEmpty() ? alarm.typeName : alarm.typeName + u": "_s + alarm.person;
  display.deviceLine = alarm.device;
  punch.again = marked(display, punch.mark, alarm.time);
  punch.photo = photo;
  punch.key = alarm.key;
  return punch;
}

void RecentPunches::setCount(int count) {
  m_count = std::clamp(count, 0, kMaxCount);
  if (m_entries.size() > static_cast<std::size_t>(m_count))
    m_entries.resize(static_cast<std::size_t>(m_count));
}

bool RecentPunches::add(RecentPunch punch) {
  if (m_count == 0)
    return false;
  if (!punch.key.isEmpty() && std::any_of(m_entries.begin(), m_entries.end(),
                                          [&](const RecentPunch &e) { return e.key == punch.key; }))
    return false;
  // Newest first; of two at the same moment the one that came later goes first.
  const auto at = std::find_if(m_entries.begin(), m_entries.end(),
                               [&](const RecentPunch &e) { return e.at <= punch.at; });
  if (at == m_entries.end() && m_entries.size() >= static_cast<std::size_t>(m_count))
    return false;
  m_entries.insert(at, std::move(punch));
  if (m_entries.size() > static_cast<std::size_t>(m_count))
    m_entries.pop_back();
  return true;
}

std::optional<ViewerDisplay> RecentPunches::again(std::size_t index) const {
  if (index >= m_entries.size())
    return std::nullopt;
  return m_entries[index].again;
}
