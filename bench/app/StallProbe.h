#pragma once

#include <QElapsedTimer>

#include <atomic>
#include <thread>

// Measures how long the window's thread leaves a queued no-op waiting: a thread of its own posts
// one every 10 ms, each stamped with the moment it was posted; the largest wait until it ran is the
// largest stall of the window's event loop.
class StallProbe {
public:
  StallProbe();
  ~StallProbe();
  StallProbe(const StallProbe &) = delete;
  StallProbe &operator=(const StallProbe &) = delete;

  // Stops posting and lets the no-ops still queued run; then the largest wait, in milliseconds.
  double finish();

private:
  void stop();

  QElapsedTimer m_clock;
  std::atomic<bool> m_running{true};
  std::atomic<qint64> m_largestNs{0};
  std::atomic<int> m_pending{0};
  std::thread m_poster;
};
