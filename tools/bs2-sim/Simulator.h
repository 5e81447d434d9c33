#pragma once

#include "core/Exception.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// An in-process BioStar 2 server for tests, benchmarks and demos: REST under "/api/", the event
// WebSocket at "/wsapi" and a control channel under "/sim/", all on one port.
namespace bs2sim {

class ServerCore;

// How drawn photos are encoded: JPEG like the real server, or a small square PNG.
enum class PhotoFormat { Jpeg, Png };

struct TlsFiles {
  QString certificatePem; // file path
  QString privateKeyPem;  // file path
};

// One REST request exactly as it arrived.
struct RecordedRequest {
  QByteArray method;                            // "GET", "POST", ...
  QString path;                                 // as sent (percent-encoding kept), e.g. "/api/users/7"
  QString query;                                // the text after '?', undecoded; empty without one
  QList<QPair<QByteArray, QByteArray>> headers; // as received, in order, names as sent
  QByteArray body;

  // The first header of that name (case-insensitive); empty when absent.
  QByteArray header(QByteArrayView name) const;
  bool hasHeader(QByteArrayView name) const;
};

// A canned REST reply (Simulator::failNext): it replaces the endpoint, which does not run.
struct CannedReply {
  int status = 500;
  // Sent as it is; empty gives a "Response" error object whose code is the status number as text
  // and whose message is "Simulated failure", unless withoutBody.
  QByteArray body;
  bool withoutBody = false; // no body at all (and no content type), as a proxy or gateway answers
  QByteArray retryAfter;    // the "Retry-After" header ("30", or an HTTP date); none when empty
};

// Thread-safe facade. The server runs on its own thread with its own event loop, because the client
// under test blocks the test's thread during REST calls. A QCoreApplication must exist (the
// constructor throws Exception otherwise).
class Simulator {
public:
  // Empty path: the built-in default data set. A fixture that cannot be read throws Exception.
  explicit Simulator(QString fixtureJsonPath = {});
  ~Simulator(); // stops the server and its thread
  Simulator(const Simulator &) = delete;
  Simulator &operator=(const Simulator &) = delete;

  // Listens on 127.0.0.1 (or on bindAddress); port 0 picks a free port. Throws Exception on failure
  // (port taken, unreadable certificate or key, already started).
  quint16 start(std::optional<TlsFiles> tls = {}, quint16 port = 0);
  quint16 start(std::optional<TlsFiles> tls, quint16 port, const QString &bindAddress);
  void stop(); // closes every connection and ends every session; start() may be called again
  quint16 port() const;
  bool isHttps() const;
  QString apiUrl() const;      // "http(s)://127.0.0.1:<port>/api/"
  QString wsUrl() const;       // "ws(s)://127.0.0.1:<port>/wsapi"
  QString hostAddress() const; // "127.0.0.1" unless bound elsewhere

  // As servers from 2.9.10 on (the default), a REST path that ends in "/" or holds an empty segment
  // names no endpoint (404); false plays an older server, which matched it without the slash.
  void setRefuseTrailingSlash(bool refuse);

  // REST control. Only requests under "/api/" and "/download/" are logged (the newest 10,000) and
  // affected.
  QList<RecordedRequest> requests() const;
  void clearRequests();
  // The next `count` REST replies answer httpStatus with this body instead of running the endpoint
  // (no session is created or checked). An empty body gives a "Response" error object whose code is
  // the status number as text and whose message is "Simulated failure".
  void failNext(int httpStatus, QByteArray body = {}, int count = 1);
  void failNext(const CannedReply &reply, int count = 1);
  // The next `count` REST replies run normally but carry a body that is not JSON (the real body cut
  // in half, so an object loses its closing brace).
  void malformNext(int count = 1);
  // The next `count` events/start requests answer 400 with an error "Response" (the feed does not
  // start), while every other request answers normally.
  void failFeedStarts(int count = 1);
  // Every later REST reply waits this long (0 = none); a reply already held that has waited this
  // long leaves at once.
  void setReplyDelay(int ms);
  // The next `count` replies to this path only fail with this status.
  void failNextAt(const QString &path, int httpStatus, int count = 1);
  // Replies to this path ("/api/users/7") wait this long on top (0 = none): a call that sticks.
  void setPathDelay(const QString &path, int ms);
  // Everything the server sends (REST replies, feed messages) is held for `ms`, then delivered at
  // once, as by a network that stalls and heals. Pings are still answered.
  void stall(int ms);
  // The server's clock runs this far from this computer's: its Date headers and its events' times.
  void setClockOffset(qint64 ms);
  // Every session ends now, as after the server's session time-out: the next call with one gets 401
  // with code "10" and "Login required.", and its event feed stops.
  void endSessions();
  // Sessions opened from now on end this long after their login (0 = at logout only, the default).
  void setSessionLifetime(int ms);
  // New connections are refused for `ms`, then the server listens again on the same port, as a
  // restarted server does. Open connections are kept (endSessions and abortWebSockets cut them).
  void refuseConnections(int ms);
  bool isRefusingConnections() const;
  // A restart of the server: every connection is cut (REST ones and the WebSockets, without a close
  // frame), every session ends, and new connections are refused for `ms` on the same port.
  void restart(int ms);

  // WebSocket control. These return once the server thread has done the work.
  // A text message to every socket whose feed was started; gives the moment the server sent it (on
  // its own thread, so a caller's wait for that thread is not part of it).
  std::chrono::steady_clock::time_point pushEvent(QByteArray eventJson);
  // The message's "Event" goes into the event log only, as a punch made while nobody listened (the
  // demo's punches are logged too). Throws Exception when the message has no "Event" object.
  void logEvent(QByteArray eventJson);
  void pushText(QString text);              // raw text message to every such socket
  void setOutgoingFrameSize(quint64 bytes); // later messages go out in frames of this size
  void closeWebSockets();
  // The WebSockets are cut without a close frame (their TCP connections aborted).
  void abortWebSockets();
  // The WebSockets open now stop answering pings and get no more events, while their TCP
  // connections stay up: a half-open link. Later connections answer normally.
  void stopAnsweringPings();
  int openWebSockets() const;
  int startedFeeds() const; // sockets that sent their session text and whose session POSTed events/start
  QStringList webSocketTextsReceived() const; // texts the clients sent, in order
  // Polls the condition while running the calling thread's events; false on time-out.
  bool waitFor(std::function<bool()> condition, int timeoutMs);

  // Data
  void setDemoMode(int intervalMs); // 0 = off; else a punch of a random fixture user at a random device
  QString adminLogin() const;
  QString adminPassword() const; // random for the built-in set, unless set here or in the fixture
  void setAdminCredentials(QString login, QString password);
  // The login reply carries "version": {"dbBiostarVersion": text, "biostarVersion": its first three
  // parts}; empty sends no "version" member
  // (the default for the built-in set: no public source shows it).
  void setLoginVersion(const QString &dbBiostarVersion);
  QString sessionId() const; // the last session handed out (empty before the first login)
  // The user's drawn photo padded to exactly this many bytes (the user must exist).
  void setUserPhotoBytes(const QString &userId, qsizetype bytes);
  // Drawn photos from now on: a 480x640 JPEG portrait (the default) or a 160x160 PNG of the initials.
  void setPhotoFormat(PhotoFormat format);
  QStringList userIds() const;   // fixture users, in fixture order
  QStringList deviceIds() const; // fixture devices, in fixture order
  // A punch event for a fixture user and device with their names, the user's group and photo flag
  // and the event type's catalogue row filled in; unknown ids give empty names. It happens at `at`
  // (now when not valid) and carries the id the event log gives next: ids count from 1 within each
  // month, as the server keeps one log table per month (logEvent keeps it).
  QByteArray punchEventFor(const QString &userId, const QString &deviceId, int eventCode = 4867,
                           const QDateTime &at = {}) const;

  // Rows served without a member, as some servers' are; every other row stays whole. Each call adds
  // to what is left out, until clearOmissions.
  void omitDeviceTypeName(const QStringList &deviceIds); // their rows lack "device_type_id.name"
  // The events/search rows of these users, or at these devices, lack "id".
  void omitEventId(const QStringList &userIds, const QStringList &deviceIds = {});
  void omitDeviceListTotal(); // GET devices answers without "DeviceCollection.total"
  void clearOmissions();

  // Administration data (groups, cards, the event log, doors)
  void replaceCards(int count); // the card list becomes `count` unassigned cards numbered 1 to count
  int cardCount() const;
  QStringList openedDoors() const; // door ids that doors/open was asked for, in order
  // The CSV text behind an export's "uri"; empty when no export has that URI.
  QByteArray exportedFile(const QString &uri) const;

private:
  std::unique_ptr<ServerCore> m_core;
};

// A ready-made event in the server's shape for a user id and device id, its "event_type_id" filled
// from the built-in event-type catalogue (punchEventFor uses the data set's own). An empty userId
// gives an event without "user_id" (a device event, not a person's).
QByteArray punchEvent(QString userId, QString deviceId, int eventCode = 4867, QString userName = {},
                      QString deviceName = {});

} // namespace bs2sim
