#pragma once

#include "EventFeed.h"
#include "Model.h"
#include "ReplyControls.h"
#include "Router.h"
#include "Sessions.h"
#include "SimHttpServer.h"
#include "Simulator.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <optional>

namespace bs2sim {

// Everything of the simulated server; lives on the simulator's thread and is used only there.
class Server : public QObject {
  Q_OBJECT
public:
  explicit Server(Model model, QObject *parent = nullptr);
  ~Server() override;

  // Throws Exception when the certificate or key cannot be read or the port cannot be bound.
  quint16 start(const std::optional<TlsFiles> &tls, quint16 port, const QHostAddress &address);
  void stop();
  // New connections are refused for `ms` (the listening socket is closed), then taken again on the
  // same port and address. Connections already open are left as they are.
  void refuseConnections(int ms);
  bool isRefusing() const { return m_refusing; }
  // A server restart: every connection is cut (WebSockets without a close frame), every session
  // ends, and new connections are refused for `ms` before the server listens again.
  void restart(int ms);
  bool isListening() const { return m_http != nullptr; }
  // Servers from 2.9.10 on take no path that ends in "/" (nor one with an empty segment): such a
  // path names no endpoint and is answered 404. Older ones matched it as the path without the slash.
  void setRefuseTrailingSlash(bool refuse) { m_refuseTrailingSlash = refuse; }
  bool refusesTrailingSlash() const { return m_refuseTrailingSlash; }
  quint16 port() const { return m_port; }
  bool isHttps() const { return m_https; }
  QHostAddress address() const { return m_address; }

  Model &model() { return m_model; }
  Sessions &sessions() { return m_sessions; }
  EventFeed &feed() { return m_feed; }
  ReplyControls &controls() { return m_controls; }
  // The general delay and one path's (ReplyControls). Lowering one also shortens the wait of the
  // replies already held: each leaves once it has waited the new delay, at once if it has.
  void setReplyDelay(int ms);
  void setPathDelay(const QString &path, int ms);
  QList<RecordedRequest> &requests() { return m_requests; }

  // A punch at `at` (now when not valid) under the id the event log gives it next: ids count from 1
  // within each month, as the server keeps one log table per month.
  QByteArray punchEventFor(const QString &userId, const QString &deviceId, int eventCode,
                           const QDateTime &at = {}) const;
  // The server's own clock: this computer's plus an offset, in its replies' Date headers and its
  // events' times.
  void setClockOffset(qint64 ms) { m_clockOffsetMs = ms; }
  QDateTime clock() const;
  // A network that holds everything the server sends for `ms` (REST replies and feed messages),
  // then delivers it at once, as a link that stalls and heals does.
  void stall(int ms);
  void setDemoMode(int intervalMs);
  // Appends the message's "Event" to the event log, as the server logs every event whether or not
  // anyone listens. False when the message has no "Event" object.
  bool logEvent(const QByteArray &message);

private:
  void handle(HttpRequest request, QTcpSocket *socket);
  void sendApiReply(QTcpSocket *socket, HttpReply reply, bool closeAfter);
  void holdReply(QTcpSocket *socket, HttpReply reply, bool closeAfter, const QString &path, int delay);
  void shortenHeldReplies();
  HttpReply answerApi(const HttpRequest &request);
  HttpReply answerControl(const HttpRequest &request);
  void acceptWebSockets();
  void demoPunch();

  Model m_model;
  Sessions m_sessions;
  EventFeed m_feed;
  ReplyControls m_controls;
  QList<RecordedRequest> m_requests;
  Router m_api;
  Router m_control;
  std::unique_ptr<SimHttpServer> m_http;
  quint16 m_port = 0;
  bool m_https = false;
  QHostAddress m_address;
  QTimer m_demo;
  QTimer m_relisten;
  bool m_refusing = false;
  qint64 m_clockOffsetMs = 0;
  QDeadlineTimer m_stalledUntil{QDeadlineTimer::Forever};
  bool m_stalled = false;
  bool m_refuseTrailingSlash = true;
  // REST replies waiting out a delay, by a number of their own. The timer is the socket's child: a
  // connection that goes away takes its pending reply with it.
  struct HeldReply {
    QPointer<QTimer> timer;
    QString path;
    QElapsedTimer since;
  };
  QHash<quint64, HeldReply> m_held;
  quint64 m_nextHeld = 0;
  // The last id given to a punch in each month ("yyyy-MM"), and the last index.
  mutable QHash<QString, qint64> m_issuedIds;
  mutable qint64 m_issuedIndex = 0;
};

} // namespace bs2sim
