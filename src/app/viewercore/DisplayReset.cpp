#include "app/viewercore/DisplayReset.h"

#include <algorithm>

namespace viewercore {

DisplayReset::DisplayReset(Clock clock)
    : m_clock(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })) {}

void DisplayReset::restart(std::chrono::milliseconds period) { m_due = m_clock() + period; }

std::chrono::milliseconds DisplayReset::left() const {
  if (!m_due)
    return std::chrono::milliseconds(0);
  // Rounded up: a wake-up a fraction of a millisecond early waits once more, never spins.
  return std::max(std::chrono::milliseconds(0),
                  std::chrono::ceil<std::chrono::milliseconds>(*m_due - m_clock()));
}

} // namespace viewercore
