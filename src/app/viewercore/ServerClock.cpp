#include "app/viewercore/ServerClock.h"

#include <algorithm>

namespace viewercore {

namespace {

constexpr std::size_t kReadings = 16;
// A header's second, plus what a reply on a slow network takes to arrive.
constexpr qint64 kSecondMs = 1000;
constexpr qint64 kTransitMs = 1000;

} // namespace

void ServerClock::add(const QDateTime &serverDate, const QDateTime &localAt) {
  if (!serverDate.isValid() || !localAt.isValid())
    return;
  const qint64 base = localAt.msecsTo(serverDate);
  const Bounds reading{base, base + kSecondMs + kTransitMs};
  m_readings.push_back(reading);
  if (m_readings.size() > kReadings)
    m_readings.pop_front();
  qint64 low = reading.low, high = reading.high;
  for (const Bounds &b : m_readings) {
    low = std::max(low, b.low);
    high = std::min(high, b.high);
  }
  if (low > high) // the clocks moved: only the newest reading still holds
    m_readings = {reading};
}

void ServerClock::reset() { m_readings.clear(); }

std::optional<qint64> ServerClock::offsetMs() const {
  if (m_readings.empty())
    return std::nullopt;
  qint64 low = m_readings.front().low, high = m_readings.front().high;
  for (const Bounds &b : m_readings) {
    low = std::max(low, b.low);
    high = std::min(high, b.high);
  }
  // Mostly a reply's way is short: within the header's second rather than at the far end.
  return low + std::min<qint64>((high - low) / 2, kSecondMs / 2);
}

QDateTime ServerClock::serverTime(const QDateTime &local) const {
  const std::optional<qint64> offset = offsetMs();
  return offset ? local.addMSecs(*offset) : local;
}

} // namespace viewercore
