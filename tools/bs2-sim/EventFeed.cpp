#include "EventFeed.h"

#include <QTimer>

#include <utility>

namespace bs2sim {
namespace {
constexpr QLatin1String kSessionPrefix("bs-session-id=");
}

EventFeed::EventFeed(const Sessions &sessions, QObject *parent) : QObject(parent), m_sessions(sessions) {
  m_hold.setSingleShot(true);
  m_hold.setTimerType(Qt::PreciseTimer);
  connect(&m_hold, &QTimer::timeout, this, [this] { holdFor(0); });
}

EventFeed::~EventFeed() { dropAll(); }

void EventFeed::accept(std::unique_ptr<QWebSocket> socket) {
  QWebSocket *raw = socket.get();
  if (m_frameSize)
    raw->setOutgoingFrameSize(*m_frameSize);
  connect(raw, &QWebSocket::textMessageReceived, this,
          [this, raw](const QString &text) { onText(raw, text); });
  connect(raw, &QWebSocket::disconnected, this, [this, raw] { remove(raw); });
  m_clients.push_back(Client{std::move(socket), std::nullopt});
}

void EventFeed::onText(QWebSocket *socket, const QString &text) {
  m_texts.append(text);
  for (Client &client : m_clients)
    if (client.socket.get() == socket && !client.session)
      client.session = text.startsWith(kSessionPrefix) ? text.mid(kSessionPrefix.size()) : QString();
}

void EventFeed::remove(QWebSocket *socket) {
  for (auto it = m_clients.begin(); it != m_clients.end(); ++it) {
    if (it->socket.get() == socket) {
      // Still inside the socket's own signal, so it is deleted a moment later; kept here rather
      // than by deleteLater so that dropAll() can delete it before the HTTP server it came from.
      m_retired.push_back(std::move(it->socket));
      m_clients.erase(it);
      QTimer::singleShot(0, this, [this] { m_retired.clear(); });
      return;
    }
  }
}

bool EventFeed::receives(const Client &client) const {
  return !client.deaf && client.socket->state() == QAbstractSocket::ConnectedState && client.session &&
         m_sessions.feedStarted(*client.session);
}

QList<QPointer<QWebSocket>> EventFeed::sockets(bool onlyReceivers) const {
  QList<QPointer<QWebSocket>> out;
  for (const Client &client : m_clients)
    if (!onlyReceivers || receives(client))
      out.append(client.socket.get());
  return out;
}

int EventFeed::push(const QString &text) {
  // Sending or closing can report a disconnection at once, which removes the client: walk a copy.
  int sent = 0;
  for (const QPointer<QWebSocket> &socket : sockets(true)) {
    if (socket) {
      if (m_hold.isActive())
        m_held.append({socket, text});
      else
        socket->sendTextMessage(text);
      ++sent;
    }
  }
  return sent;
}

void EventFeed::holdFor(int ms) {
  if (ms > 0) {
    m_hold.start(ms);
    return;
  }
  m_hold.stop();
  const QList<QPair<QPointer<QWebSocket>, QString>> held = std::exchange(m_held, {});
  for (const auto &[socket, text] : held)
    if (socket && socket->state() == QAbstractSocket::ConnectedState)
      socket->sendTextMessage(text);
}

void EventFeed::setOutgoingFrameSize(quint64 bytes) {
  m_frameSize = bytes;
  for (Client &client : m_clients)
    client.socket->setOutgoingFrameSize(bytes);
}

void EventFeed::closeAll() {
  for (const QPointer<QWebSocket> &socket : sockets(false))
    if (socket)
      socket->close(QWebSocketProtocol::CloseCodeNormal, QStringLiteral("closed by the simulator"));
}

void EventFeed::dropAll() {
  m_retired.clear();
  std::vector<Client> clients = std::move(m_clients);
  m_clients.clear();
  for (Client &client : clients) {
    client.socket->disconnect(this);
    client.socket->abort();
  }
}

void EventFeed::abortAll() {
  for (const QPointer<QWebSocket> &socket : sockets(false))
    if (socket)
      socket->abort();
}

void EventFeed::deafenAll() {
  for (Client &client : m_clients) {
    if (client.deaf)
      continue;
    client.deaf = true;
    // Qt's WebSocket answers pings by itself, from what its frame reader reports. Cutting the reader's
    // reports off leaves the connection open and read, but nothing the client sends (ping, text,
    // close) gets an answer any more. This leans on how Qt builds its WebSocket; the simulator's
    // tests notice if that changes.
    for (QObject *child : client.socket->children())
      if (qstrcmp(child->metaObject()->className(), "QWebSocketDataProcessor") == 0)
        QObject::disconnect(child, nullptr, nullptr, nullptr);
  }
}

int EventFeed::openCount() const {
  int n = 0;
  for (const Client &client : m_clients)
    n += client.socket->state() == QAbstractSocket::ConnectedState ? 1 : 0;
  return n;
}

int EventFeed::startedCount() const {
  int n = 0;
  for (const Client &client : m_clients)
    n += receives(client) ? 1 : 0;
  return n;
}

} // namespace bs2sim
