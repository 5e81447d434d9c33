#pragma once

#include <QDateTime>

#include <deque>
#include <optional>

namespace viewercore {

// The server's clock as this computer can tell it from the Date headers of the server's replies.
// A header has whole seconds and was written before the reply left, so each reading bounds the
// offset from one side; the latest readings together narrow it down. Readings that cannot all be
// true (a clock was set) start the estimate again from the newest.
class ServerClock {
public:
  // serverDate: the reply's Date; localAt: this computer's clock when the reply arrived.
  void add(const QDateTime &serverDate, const QDateTime &localAt);
  void reset();

  // Server minus local, in milliseconds; nullopt before any reading.
  std::optional<qint64> offsetMs() const;
  // `local` on the server's clock; `local` itself before any reading.
  QDateTime serverTime(const QDateTime &local) const;

private:
  struct Bounds {
    qint64 low;  // the offset is at least this
    qint64 high; // and at most this
  };
  std::deque<Bounds> m_readings;
};

} // namespace viewercore
