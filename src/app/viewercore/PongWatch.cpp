#include "app/viewercore/PongWatch.h"

#include <QWebSocket>

PongWatch::PongWatch(QObject *parent, std::chrono::milliseconds interval, std::chrono::milliseconds timeout)
    : QObject(parent) {
  m_pingTimer.setInterval(interval);
  m_deadline.setSingleShot(true);
  m_deadline.setInterval(timeout);
  connect(&m_pingTimer, &QTimer::timeout, this, &PongWatch::ping);
  connect(&m_deadline, &QTimer::timeout, this, [this] {
    stop();
    Q_EMIT silent();
  });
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
  // One deadline for the oldest unanswered ping: a later ping does not push it back.
  if (!m_deadline.isActive())
    m_deadline.start();
}

void PongWatch::pongArrived() {
  ++m_pongs;
  m_deadline.stop();
}
