#include "app/viewercore/PongWatch.h"

#include <QWebSocket>

PongWatch::PongWatch(QObject *parent, std::chrono::milliseconds interval, std::chrono::milliseconds timeout)
    : QObject(parent) {
  m_pingTimer.setInterval(interval);
  m_deadline.setSingleShot(true);
  m_timeout = static_cast<int>(timeout.count());
  connect(&m_pingTimer, &QTimer::timeout, this, &PongWatch::ping);
  connect(&m_deadline, &QTimer::timeout, this, &PongWatch::deadlinePassed);
}

namespace {
// A deadline that comes this much after its time was held up by a thread busy elsewhere, and a pong
// may wait unread behind it; that long is given for it to be read before the channel counts as silent.
constexpr qint64 kHeldUpMs = 500;
constexpr int kGraceMs = 1000;
} // namespace

void PongWatch::deadlinePassed() {
  if (!m_graced && m_sincePing.isValid() && m_sincePing.elapsed() > m_timeout + kHeldUpMs) {
    m_graced = true;
    m_deadline.start(kGraceMs);
    return;
  }
  stop();
  Q_EMIT silent();
}

void PongWatch::watch(QWebSocket *socket) {
  stop();
  if (!socket)
    return;
  m_socket = socket;
  m_pongs = 0;
  m_pongConnection = connect(socket, &QWebSocket::pong, this, &PongWatch::pongArrived);
  m_pingTimer.start();
}

void PongWatch::stop() {
  m_pingTimer.stop();
  m_deadline.stop();
  disconnect(m_pongConnection);
  m_socket = nullptr;
}

void PongWatch::ping() {
  if (!m_socket) {
    stop();
    return;
  }
  if (m_socket->state() != QAbstractSocket::ConnectedState)
    return; // a closed channel reports itself; nothing to ask
  m_socket->ping();
  // Out on the wire now, not when this thread next runs its loop: a deadline counted from a ping that
  // had not left (the thread busy with a slow call) ran out before any pong could come.
  m_socket->flush();
  // One deadline for the oldest unanswered ping: a later ping does not push it back.
  if (!m_deadline.isActive()) {
    m_graced = false;
    m_sincePing.start();
    m_deadline.start(m_timeout);
  }
}

void PongWatch::pongArrived() {
  ++m_pongs;
  m_deadline.stop();
  Q_EMIT answered();
}
