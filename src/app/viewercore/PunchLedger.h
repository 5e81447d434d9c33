#pragma once

#include <QSet>
#include <QString>

#include <cstddef>
#include <deque>

namespace viewercore {

// The punches this desk has already put before the operator (shown live, or listed as missed or
// late), by key, so that none comes twice: the search after an outage starts a little before the
// last proof that the feed worked, and two outages' searches may overlap. Keeps the newest keys.
class PunchLedger {
public:
  explicit PunchLedger(std::size_t capacity = 50000) : m_capacity(capacity) {}

  // True the first time a key is claimed; an empty key (an event that cannot be told apart) always.
  bool claim(const QString &key);
  bool contains(const QString &key) const { return m_keys.contains(key); }
  std::size_t size() const { return m_order.size(); }

private:
  std::size_t m_capacity;
  QSet<QString> m_keys;
  std::deque<QString> m_order;
};

} // namespace viewercore
