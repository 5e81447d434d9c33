#pragma once

#include "app/viewercore/Punch.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

namespace viewercore {

// How long after it happened a punch may still appear as happening now. Past it, the punch goes to
// the list as late with its own time; it fits the display's ten seconds.
inline constexpr std::chrono::milliseconds kLateAfter{10000};

// Keeps the punches of the feed in the order they arrived while their persons are fetched (several
// at once), and hands each on in that order: to be shown while it is current, else as late. A punch
// whose person does not come by its deadline is handed on as late without waiting further, so one
// stuck fetch holds the ones behind it only until then.
template <class Result> class PunchSequencer {
public:
  using Clock = std::chrono::steady_clock;
  using Ticket = std::uint64_t;

  struct Released {
    Ticket ticket;
    Punch punch;
    std::optional<Result> result; // nullopt: it expired before its person came
    bool late;
  };

  // A punch that waits for its result; deadline: the last moment it may still be shown.
  Ticket add(Punch punch, Clock::time_point deadline) {
    m_entries.push_back(Entry{m_next, std::move(punch), deadline, std::nullopt, false});
    return m_next++;
  }

  // The punch's result; late: it could not be made in time (a fetch that timed out). A ticket that
  // was already handed on is ignored.
  void settle(Ticket ticket, Result result, bool late) {
    for (Entry &entry : m_entries) {
      if (entry.ticket == ticket) {
        entry.result = std::move(result);
        entry.late = late;
        return;
      }
    }
  }

  bool waiting(Ticket ticket) const {
    for (const Entry &entry : m_entries)
      if (entry.ticket == ticket)
        return !entry.result.has_value();
    return false;
  }

  // The punches at the front that are done with, in order: settled ones, and unsettled ones whose
  // deadline has passed.
  std::vector<Released> release(Clock::time_point now) {
    std::vector<Released> out;
    while (!m_entries.empty()) {
      Entry &front = m_entries.front();
      const bool expired = now > front.deadline;
      if (!front.result && !expired)
        break;
      out.push_back(
          Released{front.ticket, std::move(front.punch), std::move(front.result), front.late || expired});
      m_entries.pop_front();
    }
    return out;
  }

  // When the front punch stops waiting (its deadline), if it still waits.
  std::optional<Clock::time_point> nextDeadline() const {
    if (m_entries.empty() || m_entries.front().result)
      return std::nullopt;
    return m_entries.front().deadline;
  }

  bool empty() const { return m_entries.empty(); }
  std::size_t size() const { return m_entries.size(); }

private:
  struct Entry {
    Ticket ticket;
    Punch punch;
    Clock::time_point deadline;
    std::optional<Result> result;
    bool late;
  };
  std::deque<Entry> m_entries;
  Ticket m_next = 1;
};

// The last moment (on the steady clock) at which a punch may still be shown: lateAfter after it
// happened. `serverNow` is the server's clock now as estimated; without an estimate (nullopt) or
// without a time of its own the punch is judged from its arrival, `now`.
std::chrono::steady_clock::time_point showDeadline(const Punch &punch,
                                                   const std::optional<QDateTime> &serverNow,
                                                   std::chrono::steady_clock::time_point now,
                                                   std::chrono::milliseconds lateAfter = kLateAfter);

} // namespace viewercore
