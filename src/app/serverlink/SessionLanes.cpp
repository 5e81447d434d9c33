#include "app/serverlink/SessionLanes.h"

#include "app/viewercore/PhotoDecode.h"
#include "bs2api/BS2_API_Socket_D12.h"
#include "core/Exception.h"
#include "net/AbortSwitch.h"

#include <QDebug>

#include <algorithm>

SessionLanes::SessionLanes(std::shared_ptr<net::AbortSwitch> abort, int lanes) : m_abort(std::move(abort)) {
  for (int i = 0; i < lanes; ++i)
    m_lanes.push_back(std::make_unique<Lane>());
  for (const std::unique_ptr<Lane> &lane : m_lanes)
    m_threads.emplace_back([this, lane = lane.get()] { run(*lane); });
}

SessionLanes::~SessionLanes() { stop(); }

void SessionLanes::post(Kind kind, const SessionSnapshot &session, std::chrono::milliseconds connect,
                        std::chrono::milliseconds whole, Job job) {
  Woken woken{};
  {
    const std::lock_guard lock(m_lock);
    if (m_stopping)
      return;
    m_queue.push_back(Queued{kind, session, connect, whole, std::move(job)});
    woken = lanesForQueued();
  }
  // Outside the lock, so that a lane does not wake only to wait for it.
  notify(woken);
}

SessionLanes::Woken SessionLanes::lanesForQueued() {
  Woken woken{};
  const bool startable = std::any_of(m_queue.begin(), m_queue.end(), [this](const Queued &queued) {
    return queued.kind != Kind::Background || !m_backgroundRunning;
  });
  if (!startable)
    return woken;
  for (Lane *&lane : woken) {
    if (m_idle.empty())
      break;
    lane = m_idle.back();
    m_idle.pop_back();
    lane->woken = true;
  }
  return woken;
}

void SessionLanes::notify(const Woken &woken) {
  for (Lane *lane : woken)
    if (lane)
      lane->wake.notify_one();
}

void SessionLanes::stop() {
  {
    const std::lock_guard lock(m_lock);
    m_stopping = true;
    m_queue.clear();
    for (const std::unique_ptr<Lane> &lane : m_lanes)
      lane->woken = true;
  }
  for (const std::unique_ptr<Lane> &lane : m_lanes)
    lane->wake.notify_one();
  for (std::thread &thread : m_threads)
    if (thread.joinable())
      thread.join();
  m_threads.clear();
}

bool SessionLanes::takeNext(Lane &lane, Queued &out) {
  std::unique_lock lock(m_lock);
  bool woken = false;
  for (;;) {
    if (m_stopping)
      return false;
    for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
      if (it->kind == Kind::Background && m_backgroundRunning)
        continue;
      if (it->kind == Kind::Background)
        m_backgroundRunning = true;
      out = std::move(*it);
      m_queue.erase(it);
      // A job left behind that can start goes to other lanes.
      const Woken others = lanesForQueued();
      lock.unlock();
      notify(others);
      return true;
    }
    // Whoever wakes this lane takes it off the idle list first. Woken for a job the other lane
    // took, it waits behind the lanes that are still warm.
    if (woken)
      m_idle.insert(m_idle.begin(), &lane);
    else
      m_idle.push_back(&lane);
    lane.wake.wait(lock, [&lane] { return lane.woken; });
    lane.woken = false;
    woken = true;
  }
}

void SessionLanes::run(Lane &lane) {
  // Made on this thread and used only here: the client is a QObject of this thread.
  TDM_BS2API api(nullptr);
  api.setAbortSwitch(m_abort);
  PhotoDecoder decoder;
  std::uint64_t generation = 0;
  Queued next;
  while (takeNext(lane, next)) {
    TDM_BS2API *client = &api;
    try {
      if (next.session.generation != generation) {
        generation = 0;
        api.url = next.session.url;
        api.bs_session_id = next.session.sessionId;
        if (api.trustedCaFile() != next.session.caFile)
          api.setTrustedCaFile(next.session.caFile);
        if (api.pinnedPublicKey() != next.session.pinnedKey)
          api.setPinnedPublicKey(next.session.pinnedKey);
        generation = next.session.generation;
      }
      api.setTimeouts(next.connect, next.whole);
    } catch (const Exception &e) {
      client = nullptr;
      qWarning().noquote() << QStringLiteral("Session lane: ") + e.message();
    }
    try {
      next.job(client, decoder);
    } catch (const std::exception &e) {
      // A job reports its own failures; one that escapes must not end the lane.
      qWarning("Session lane: %s", e.what());
    } catch (...) {
      qWarning("Session lane: a job failed");
    }
    if (next.kind == Kind::Background) {
      // A background job that waited for this one is taken by this lane, or handed on by it.
      const std::lock_guard lock(m_lock);
      m_backgroundRunning = false;
    }
    next = Queued{};
  }
}
