#include "app/serverlink/SessionLanes.h"

#include "app/viewercore/PhotoDecode.h"
#include "bs2api/BS2_API_Socket_D12.h"
#include "core/Exception.h"
#include "net/AbortSwitch.h"

#include <QDebug>

SessionLanes::SessionLanes(std::shared_ptr<net::AbortSwitch> abort, int lanes) : m_abort(std::move(abort)) {
  for (int i = 0; i < lanes; ++i)
    m_threads.emplace_back([this] { run(); });
}

SessionLanes::~SessionLanes() { stop(); }

void SessionLanes::post(Kind kind, const SessionSnapshot &session, std::chrono::milliseconds connect,
                        std::chrono::milliseconds whole, Job job) {
  {
    const std::lock_guard lock(m_lock);
    if (m_stopping)
      return;
    m_queue.push_back(Queued{kind, session, connect, whole, std::move(job)});
  }
  m_wake.notify_all();
}

void SessionLanes::stop() {
  {
    const std::lock_guard lock(m_lock);
    m_stopping = true;
    m_queue.clear();
  }
  m_wake.notify_all();
  for (std::thread &thread : m_threads)
    if (thread.joinable())
      thread.join();
  m_threads.clear();
}

bool SessionLanes::takeNext(Queued &out) {
  std::unique_lock lock(m_lock);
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
      return true;
    }
    m_wake.wait(lock);
  }
}

void SessionLanes::run() {
  // Made on this thread and used only here: the client is a QObject of this thread.
  TDM_BS2API api(nullptr);
  api.setAbortSwitch(m_abort);
  PhotoDecoder decoder;
  std::uint64_t generation = 0;
  Queued next;
  while (takeNext(next)) {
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
      const std::lock_guard lock(m_lock);
      m_backgroundRunning = false;
    }
    m_wake.notify_all();
    next = Queued{};
  }
}
