#pragma once

#include <chrono>
#include <functional>
#include <optional>

namespace viewercore {

// When the person on the viewer goes: a period after the latest punch that restarts it (as long as
// the settings say at that punch). The window's timer only wakes it up and this clock decides, so
// that a test steps the time instead of waiting.
class DisplayReset {
public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // An empty clock is the computer's steady clock.
  explicit DisplayReset(Clock clock);

  // A punch restarted the period: the reset is `period` from now.
  void restart(std::chrono::milliseconds period);
  // What is left of the period: zero once it has passed, or when none runs.
  std::chrono::milliseconds left() const;
  // The reset happened; nothing is left until the next restart.
  void done() { m_due.reset(); }

private:
  Clock m_clock;
  std::optional<std::chrono::steady_clock::time_point> m_due;
};

} // namespace viewercore
