#pragma once

#include "Sessions.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWebSocket>

#include <memory>
#include <vector>

namespace bs2sim {

// The "/wsapi" sockets. A socket's first text names its session ("bs-session-id=" + id); pushed
// messages go only to sockets whose session has started its feed.
class EventFeed : public QObject {
  Q_OBJECT
public:
  explicit EventFeed(const Sessions &sessions, QObject *parent = nullptr);
  ~EventFeed() override;

  void accept(std::unique_ptr<QWebSocket> socket);
  int push(const QString &text); // the number of sockets that were sent the text
  void setOutgoingFrameSize(quint64 bytes);
  void closeAll(); // a normal close handshake on every socket
  void dropAll();  // gone at once, as when the server stops
  // Each socket's TCP connection is cut without a close frame, as a crash or a dropped network does;
  // the sockets leave the list as their disconnection comes.
  void abortAll();
  // The sockets open now stop reading: pings go unanswered and nothing is sent to them, while their
  // TCP connections stay up (a half-open link). Later connections are not affected.
  void deafenAll();
  // Messages pushed during the next `ms` are kept and sent together when it ends (0 ends a hold).
  void holdFor(int ms);

  int openCount() const;
  int startedCount() const;
  QStringList textsReceived() const { return m_texts; }
  void clearTexts() { m_texts.clear(); }

private:
  struct Client {
    std::unique_ptr<QWebSocket> socket;
    std::optional<QString> session; // set by the first text
    bool deaf = false;
  };
  bool receives(const Client &client) const;
  QList<QPointer<QWebSocket>> sockets(bool onlyReceivers) const;
  void onText(QWebSocket *socket, const QString &text);
  void remove(QWebSocket *socket);

  const Sessions &m_sessions;
  std::vector<Client> m_clients;
  std::vector<std::unique_ptr<QWebSocket>> m_retired; // disconnected, deleted on the next turn
  QStringList m_texts;
  std::optional<quint64> m_frameSize;
  QTimer m_hold;
  QList<QPair<QPointer<QWebSocket>, QString>> m_held;
};

} // namespace bs2sim
