#pragma once

#include <QString>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class PhotoDecoder;
class TDM_BS2API;
namespace net {
class AbortSwitch;
}

// The session the viewer logged in with, as the lanes call the server on it.
struct SessionSnapshot {
  QString url; // the REST base, ending in "/api/"
  QString sessionId;
  QString caFile;
  QString pinnedKey;
  std::uint64_t generation = 0; // each login of the viewer has a new one
};

// A few threads that call the server on the viewer's session beside the channel's thread, each with
// a client and a photo decoder of its own: a punch's person and photo, the session's check, the
// search after an outage. Jobs wait in one queue and each runs on a free lane, so one stuck call
// never holds back the next punch while a lane is free; background jobs (the check, the search) take
// one lane at most, so punches always find one. A job posts its own result back. A job wakes two
// lanes, not all: the one that went idle last, whose decoder's memory and connection are still warm,
// and one more in case its processor is slow to wake; the others sleep on (waking each costs a
// context switch the punch would wait behind).
class SessionLanes {
public:
  enum class Kind { Punch, Background };
  // api is null when the lane could not take the session (its CA file or pin was refused): the job
  // still runs, to say so.
  using Job = std::function<void(TDM_BS2API *api, PhotoDecoder &decoder)>;

  // abort: once tripped, every call in progress and every later one fails at once.
  SessionLanes(std::shared_ptr<net::AbortSwitch> abort, int lanes);
  ~SessionLanes(); // stop()
  SessionLanes(const SessionLanes &) = delete;
  SessionLanes &operator=(const SessionLanes &) = delete;

  // Runs job on the session with these time-outs (to connect, for the whole call).
  void post(Kind kind, const SessionSnapshot &session, std::chrono::milliseconds connect,
            std::chrono::milliseconds whole, Job job);
  // Drops the jobs not started and waits for the lanes to end; a call in progress ends with the
  // abort switch, which the caller trips first.
  void stop();

private:
  struct Queued {
    Kind kind;
    SessionSnapshot session;
    std::chrono::milliseconds connect;
    std::chrono::milliseconds whole;
    Job job;
  };
  // One thread's wake-up, so that a job can wake exactly one lane.
  struct Lane {
    std::condition_variable wake;
    bool woken = false;
  };
  void run(Lane &lane);
  bool takeNext(Lane &lane, Queued &out);
  // Under m_lock: when a queued job can start, the two lanes that went idle last (if idle), taken off
  // the idle list and marked woken; the caller notifies them once the lock is released. The first
  // to run takes the job: a lane whose processor is slow to wake then holds back no punch.
  using Woken = std::array<Lane *, 2>;
  Woken lanesForQueued();
  static void notify(const Woken &woken);

  std::shared_ptr<net::AbortSwitch> m_abort;
  std::mutex m_lock;
  std::deque<Queued> m_queue;
  bool m_stopping = false;
  bool m_backgroundRunning = false;
  std::vector<std::unique_ptr<Lane>> m_lanes;
  std::vector<Lane *> m_idle; // the lanes waiting for a job, the one that went idle last at the back
  std::vector<std::thread> m_threads;
};
