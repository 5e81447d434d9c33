#pragma once

#include "app/serverlink/ServerLink.h"

#include <QObject>

#include <chrono>
#include <memory>

class QThread;

// Owns the server worker's thread and its ServerLink, from the window's start to its close.
class ServerThread : public QObject {
  Q_OBJECT
public:
  // abort: the switch the close trips (shared with other clients that should end with it); a new one
  // when empty.
  ServerThread(std::shared_ptr<net::AbortSwitch> abort, ServerLink::UpdateQuery updateQuery,
               std::function<QDateTime()> now, QObject *parent = nullptr);
  ~ServerThread() override; // shutdown() with its default bound

  ServerLink *link() const { return m_link.get(); }

  // Ends every call in progress at once, shuts the channel and waits for the thread, at most bound.
  // True when the thread ended; otherwise it is left to the process's end. Idempotent.
  bool shutdown(std::chrono::milliseconds bound = std::chrono::milliseconds(800));

private:
  std::shared_ptr<net::AbortSwitch> m_abort;
  std::unique_ptr<QThread> m_thread;
  std::unique_ptr<ServerLink> m_link;
};
