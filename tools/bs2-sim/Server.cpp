#include "Server.h"

#include "ApiCodes.h"
#include "Endpoints.h"
#include "Events.h"
#include "core/Exception.h"

#include <QAbstractSocket>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRandomGenerator>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>

namespace bs2sim {
namespace {

constexpr qsizetype kRequestLogLimit = 10000;
constexpr qsizetype kEventLogLimit = 100000;

QByteArray readFile(const QString &path, const QString &what) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw Exception(QStringLiteral("Cannot read the ") + what + QStringLiteral(" ") + path +
                    QStringLiteral(": ") + file.errorString());
  return file.readAll();
}

QSslKey readKey(const QByteArray &pem) {
  for (QSsl::KeyAlgorithm algorithm : {QSsl::Rsa, QSsl::Ec, QSsl::Dsa}) {
    QSslKey key(pem, algorithm, QSsl::Pem, QSsl::PrivateKey);
    if (!key.isNull())
      return key;
  }
  return {};
}

bool wantsClose(const HttpRequest &request) {
  return request.received.header("connection").compare("close", Qt::CaseInsensitive) == 0;
}

} // namespace

Server::Server(Model model, QObject *parent)
    : QObject(parent), m_model(std::move(model)), m_feed(m_sessions) {
  const ApiContext context{m_model, m_sessions};
  addSessionRoutes(m_api, context);
  addUserRoutes(m_api, context);
  addDeviceRoutes(m_api, context);
  addEventRoutes(m_api, context);
  addUserAdminRoutes(m_api, context);
  addCardGroupRoutes(m_api, context);
  addEventLogRoutes(m_api, context);
  addDoorCatalogueRoutes(m_api, context);
  addUpdateRoutes(m_api, context);
  addControlRoutes(m_control, *this);
  connect(&m_demo, &QTimer::timeout, this, &Server::demoPunch);
  m_relisten.setSingleShot(true);
  connect(&m_relisten, &QTimer::timeout, this, [this] {
    if (!m_http)
      return;
    for (QTcpServer *server : m_http->servers())
      if (!server->isListening() && !server->listen(m_address, m_port))
        qWarning("bs2-sim: cannot listen again on port %u: %s", m_port, qPrintable(server->errorString()));
    m_refusing = false;
  });
}

Server::~Server() { stop(); }

quint16 Server::start(const std::optional<TlsFiles> &tls, quint16 port, const QHostAddress &address) {
  if (m_http)
    throw Exception(QStringLiteral("The simulator is already listening on port ") + QString::number(m_port));
  auto http = std::make_unique<SimHttpServer>(
      [this](HttpRequest request, QTcpSocket *socket) { handle(std::move(request), socket); });
  if (tls) {
    const QList<QSslCertificate> chain =
        QSslCertificate::fromData(readFile(tls->certificatePem, QStringLiteral("certificate")), QSsl::Pem);
    if (chain.isEmpty())
      throw Exception(QStringLiteral("No PEM certificate in ") + tls->certificatePem);
    const QSslKey key = readKey(readFile(tls->privateKeyPem, QStringLiteral("private key")));
    if (key.isNull())
      throw Exception(QStringLiteral("No unencrypted PEM private key in ") + tls->privateKeyPem);
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificateChain(chain);
    config.setPrivateKey(key);
    config.setPeerVerifyMode(QSslSocket::VerifyNone); // clients are not asked for certificates
    http->sslSetup(config);
  }
  connect(http.get(), &SimHttpServer::newWebSocketConnection, this, &Server::acceptWebSockets);
  const quint16 bound = http->listen(address, port);
  if (bound == 0) {
    const QList<QTcpServer *> servers = http->servers();
    const QString reason =
        servers.isEmpty() ? QStringLiteral("unknown error") : servers.first()->errorString();
    throw Exception(QStringLiteral("Cannot listen on ") + address.toString() + QStringLiteral(":") +
                    QString::number(port) + QStringLiteral(": ") + reason);
  }
  for (QTcpServer *server : http->servers()) {
    // Every reply and event goes out at once: with Nagle's wait a frame sent while the client still
    // holds back its ACK of the previous one waits out the delayed ACK (40 ms and more), which no
    // client can avoid and which would swamp every figure taken against this simulator.
    connect(server, &QTcpServer::newConnection, this, [server] {
      for (QAbstractSocket *socket : server->findChildren<QAbstractSocket *>(Qt::FindDirectChildrenOnly))
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    });
  }
  m_http = std::move(http);
  m_port = bound;
  m_https = tls.has_value();
  m_address = address;
  return bound;
}

void Server::refuseConnections(int ms) {
  if (!m_http)
    return;
  for (QTcpServer *server : m_http->servers())
    server->close();
  m_refusing = true;
  m_relisten.start(std::max(0, ms));
}

void Server::restart(int ms) {
  if (!m_http)
    return;
  refuseConnections(ms);
  m_feed.abortAll();
  // The REST connections kept alive by clients belong to the listening sockets.
  for (QTcpServer *server : m_http->servers())
    for (QTcpSocket *socket : server->findChildren<QTcpSocket *>())
      socket->abort();
  m_sessions.clear();
}

void Server::stop() {
  m_demo.stop();
  m_relisten.stop();
  m_refusing = false;
  // The sockets first: the upgraded ones were taken from the HTTP server's connections.
  m_feed.dropAll();
  m_http.reset();
  m_sessions.clear();
  m_port = 0;
  m_https = false;
}

void Server::acceptWebSockets() {
  while (m_http && m_http->hasPendingWebSocketConnections())
    m_feed.accept(m_http->nextPendingWebSocketConnection());
}

void Server::handle(HttpRequest request, QTcpSocket *socket) {
  const bool closeAfter = wantsClose(request);
  const QString area = request.segments.value(0);
  if (area == u"sim") {
    SimHttpServer::reply(socket, answerControl(request), closeAfter);
    return;
  }
  // An export's file is fetched from "/download/", beside the API.
  if (area != u"api" && area != u"download") {
    SimHttpServer::reply(socket, api::notFound(QStringLiteral("Path ") + request.received.path), closeAfter);
    return;
  }

  if (m_requests.size() >= kRequestLogLimit)
    m_requests.removeFirst(); // a long demo run must not grow without end
  m_requests.append(request.received);
  HttpReply reply = answerApi(request);
  const int delay = m_controls.delayMs(request.received.path);
  if (delay == 0) {
    sendApiReply(socket, std::move(reply), closeAfter);
    return;
  }
  holdReply(socket, std::move(reply), closeAfter, request.received.path, delay);
}

void Server::holdReply(QTcpSocket *socket, HttpReply reply, bool closeAfter, const QString &path, int delay) {
  const quint64 id = m_nextHeld++;
  auto *timer = new QTimer(socket);
  timer->setSingleShot(true);
  // Precise: a coarse timer may fire up to 5% early, and the delay is a promised minimum.
  timer->setTimerType(Qt::PreciseTimer);
  connect(timer, &QTimer::timeout, this, [this, id, timer, socket, reply, closeAfter] {
    m_held.remove(id);
    timer->deleteLater();
    sendApiReply(socket, reply, closeAfter);
  });
  connect(timer, &QObject::destroyed, this, [this, id] { m_held.remove(id); });
  HeldReply held{timer, path, {}};
  held.since.start();
  m_held.insert(id, held);
  timer->start(delay);
}

void Server::setReplyDelay(int ms) {
  m_controls.setDelay(ms);
  shortenHeldReplies();
}

void Server::setPathDelay(const QString &path, int ms) {
  m_controls.setPathDelay(path, ms);
  shortenHeldReplies();
}

void Server::shortenHeldReplies() {
  for (auto it = m_held.begin(); it != m_held.end(); ++it) {
    QTimer *timer = it->timer;
    const qint64 left = std::max<qint64>(0, m_controls.delayMs(it->path) - it->since.elapsed());
    if (timer && left < timer->remainingTime())
      timer->start(static_cast<int>(left));
  }
}

void Server::sendApiReply(QTcpSocket *socket, HttpReply reply, bool closeAfter) {
  if (m_stalled && !m_stalledUntil.hasExpired()) {
    QTimer::singleShot(std::max<qint64>(0, m_stalledUntil.remainingTime()), Qt::PreciseTimer, socket,
                       [this, socket, reply, closeAfter] { sendApiReply(socket, reply, closeAfter); });
    return;
  }
  // Written when it leaves, as a server's HTTP layer does.
  reply.headers.push_back(
      {QByteArrayLiteral("Date"),
       QLocale::c().toString(clock(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'")).toLatin1()});
  SimHttpServer::reply(socket, reply, closeAfter);
}

QDateTime Server::clock() const { return QDateTime::currentDateTimeUtc().addMSecs(m_clockOffsetMs); }

void Server::stall(int ms) {
  m_stalled = ms > 0;
  m_stalledUntil = QDeadlineTimer(std::max(0, ms));
  m_feed.holdFor(ms);
}

HttpReply Server::answerApi(const HttpRequest &request) {
  if (std::optional<HttpReply> failure = m_controls.takeFailureAt(request.received.path))
    return *failure;
  if (std::optional<HttpReply> failure = m_controls.takeFailure())
    return *failure;
  if (request.received.path == u"/api/events/start" && m_controls.takeFeedStartFailure())
    return errorReply(400, QStringLiteral("1"), QStringLiteral("The event feed could not be started"));
  HttpReply reply = [&] {
    const QString &path = request.received.path;
    if (m_refuseTrailingSlash && (path.endsWith(u'/') || path.contains(QStringLiteral("//"))))
      return api::notFound(QStringLiteral("Path ") + path);
    const std::optional<Router::Match> match = m_api.match(request);
    if (!match)
      return api::notFound(QStringLiteral("Path ") + request.received.path);
    if (!match->handler)
      return api::methodNotAllowed();
    if (match->access == Router::Access::Session && !m_sessions.contains(sessionOf(request)))
      return api::loginRequired();
    return (*match->handler)(request, match->params);
  }();
  m_controls.malformIfDue(reply);
  return reply;
}

HttpReply Server::answerControl(const HttpRequest &request) {
  // The control channel can inject anything: only this machine may use it.
  if (!request.peer.isLoopback())
    return HttpReply{
        403, QByteArrayLiteral("text/plain"), {}, QByteArrayLiteral("control only from loopback\n")};
  const std::optional<Router::Match> match = m_control.match(request);
  if (!match)
    return HttpReply{404, QByteArrayLiteral("text/plain"), {}, QByteArrayLiteral("no such control\n")};
  if (!match->handler)
    return HttpReply{405, QByteArrayLiteral("text/plain"), {}, QByteArrayLiteral("method not allowed\n")};
  return (*match->handler)(request, match->params);
}

QByteArray Server::punchEventFor(const QString &userId, const QString &deviceId, int eventCode,
                                 const QDateTime &at) const {
  PunchParts parts;
  parts.at = at.isValid() ? at.toUTC() : clock();
  // The log's next numbers: the id within the event's month, the index across the whole log.
  const QString month = parts.at.toString(QStringLiteral("yyyy-MM"));
  qint64 lastId = 0, lastIndex = 0;
  for (const QJsonObject &row : m_model.admin.events) {
    if (memberText(row, QStringLiteral("datetime")).startsWith(month))
      lastId = std::max(lastId, memberText(row, QStringLiteral("id")).toLongLong());
    lastIndex = std::max(lastIndex, memberText(row, QStringLiteral("index")).toLongLong());
  }
  // Never one handed out before, whether or not that punch went into the log.
  lastId = std::max(lastId, m_issuedIds.value(month));
  lastIndex = std::max(lastIndex, m_issuedIndex);
  m_issuedIds.insert(month, lastId + 1);
  m_issuedIndex = lastIndex + 1;
  parts.id = QString::number(lastId + 1);
  parts.index = QString::number(lastIndex + 1);
  parts.userId = userId;
  if (const SimUser *user = m_model.findUser(userId)) {
    parts.userName = user->name();
    parts.photoExists = user->photo.kind != PhotoSource::Kind::None;
    parts.userGroup = user->fields.value(QStringLiteral("user_group_id")).toObject();
  }
  parts.deviceId = deviceId;
  for (const QJsonObject &device : m_model.devices)
    if (device.value(QStringLiteral("id")).toString() == deviceId)
      parts.deviceName = device.value(QStringLiteral("name")).toString();
  parts.eventCode = eventCode;
  parts.eventType = AdminData::findEventType(m_model.admin.eventTypes, eventCode);
  return punchEventJson(parts);
}

bool Server::logEvent(const QByteArray &message) {
  const QJsonValue event = QJsonDocument::fromJson(message).object().value(QStringLiteral("Event"));
  if (!event.isObject())
    return false;
  QList<QJsonObject> &log = m_model.admin.events;
  if (log.size() >= kEventLogLimit)
    log.removeFirst(); // a long demo run must not grow without end
  log.append(event.toObject());
  return true;
}

void Server::setDemoMode(int intervalMs) {
  if (intervalMs <= 0) {
    m_demo.stop();
    return;
  }
  m_demo.start(intervalMs);
}

void Server::demoPunch() {
  if (m_model.users.isEmpty() || m_model.devices.isEmpty())
    return;
  auto *random = QRandomGenerator::global();
  const SimUser &user = m_model.users.at(random->bounded(static_cast<int>(m_model.users.size())));
  const QJsonObject &device = m_model.devices.at(random->bounded(static_cast<int>(m_model.devices.size())));
  const QByteArray event = punchEventFor(user.id(), device.value(QStringLiteral("id")).toString(), 4867);
  logEvent(event);
  m_feed.push(QString::fromUtf8(event));
}

} // namespace bs2sim
