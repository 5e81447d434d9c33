#include "app/viewercore/PunchLedger.h"

namespace viewercore {

bool PunchLedger::claim(const QString &key) {
  if (key.isEmpty())
    return true;
  if (m_keys.contains(key))
    return false;
  m_keys.insert(key);
  m_order.push_back(key);
  if (m_order.size() > m_capacity) {
    m_keys.remove(m_order.front());
    m_order.pop_front();
  }
  return true;
}

} // namespace viewercore
