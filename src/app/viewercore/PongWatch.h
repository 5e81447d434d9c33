#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWebSocket>

#include <chrono>

// Notices a half-open event channel: a connection that still looks open but carries nothing. It
// pings the socket every `interval` and reports `silent` once when a ping got no pong within
// `timeout`. The channel's socket is TDM_BS2API's (its child QWebSocket); the watch only pings it.
class PongWatch : public QObject {
  Q_OBJECT
public:
  static constexpr std::chrono::milliseconds defaultInterval{30000};
  static constexpr std::chrono::milliseconds defaultTimeout{10000};

  explicit PongWatch(QObject *parent = nullptr, std::chrono::milliseconds interval = defaultInterval,
                     std::chrono::milliseconds timeout = defaultTimeout);

  // Starts watching this socket (nullptr stops); call again for each newly opened channel.
  void watch(QWebSocket *socket);
  void stop();
  bool isWatching() const { return m_socket != nullptr; }
  int pongs() const { return m_pongs; } // answers seen since watch()

Q_SIGNALS:
  // No pong came in time: treat the link as lost. Sent once per watch().
  void silent();
  // A pong came: the connection carried traffic both ways just now.
  void answered();

private:
  void ping();
  void pongArrived();

  QPointer<QWebSocket> m_socket;
  QMetaObject::Connection m_pongConnection;
  void deadlinePassed();

  QTimer m_pingTimer{this};
  QTimer m_deadline{this};
  QElapsedTimer m_sincePing;
  bool m_graced = false;
  int m_timeout = 0; // ms
  int m_pongs = 0;
};
