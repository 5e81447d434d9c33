#include "Simulator.h"

#include "ServerCore.h"
#include "core/Exception.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonObject>

namespace bs2sim {

QByteArray RecordedRequest::header(QByteArrayView name) const {
  for (const auto &[key, value] : headers)
    if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0)
      return value;
  return {};
}

bool RecordedRequest::hasHeader(QByteArrayView name) const {
  for (const auto &[key, value] : headers)
    if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

namespace {
// Qt runs no event loop on any thread until an application object exists.
Model checkedModel(const QString &fixtureJsonPath) {
  if (!QCoreApplication::instance())
    throw Exception(QStringLiteral("bs2sim::Simulator needs a QCoreApplication: create one first"));
  return fixtureJsonPath.isEmpty() ? Model::defaults() : Model::fromFile(fixtureJsonPath);
}
} // namespace

Simulator::Simulator(QString fixtureJsonPath)
    : m_core(std::make_unique<ServerCore>(checkedModel(fixtureJsonPath))) {}

Simulator::~Simulator() = default;

quint16 Simulator::start(std::optional<TlsFiles> tls, quint16 port) {
  return start(std::move(tls), port, QStringLiteral("127.0.0.1"));
}

quint16 Simulator::start(std::optional<TlsFiles> tls, quint16 port, const QString &bindAddress) {
  QHostAddress address;
  if (!address.setAddress(bindAddress))
    throw Exception(QStringLiteral("Not an IP address: ") + bindAddress);
  return m_core->call([&](Server &s) { return s.start(tls, port, address); });
}

void Simulator::stop() {
  m_core->call([](Server &s) { s.stop(); });
}

quint16 Simulator::port() const {
  return m_core->call([](Server &s) { return s.port(); });
}

bool Simulator::isHttps() const {
  return m_core->call([](Server &s) { return s.isHttps(); });
}

QString Simulator::hostAddress() const {
  return m_core->call([](Server &s) {
    const QHostAddress a = s.address();
    const QString text = a.isNull() ? QStringLiteral("127.0.0.1") : a.toString();
    return a.protocol() == QAbstractSocket::IPv6Protocol ? QStringLiteral("[") + text + QStringLiteral("]")
                                                         : text;
  });
}

QString Simulator::apiUrl() const {
  return (isHttps() ? QStringLiteral("https://") : QStringLiteral("http://")) + hostAddress() + u':' +
         QString::number(port()) + QStringLiteral("/api/");
}

QString Simulator::wsUrl() const {
  return (isHttps() ? QStringLiteral("wss://") : QStringLiteral("ws://")) + hostAddress() + u':' +
         QString::number(port()) + QStringLiteral("/wsapi");
}

void Simulator::setRefuseTrailingSlash(bool refuse) {
  m_core->call([&](Server &s) { s.setRefuseTrailingSlash(refuse); });
}

QList<RecordedRequest> Simulator::requests() const {
  return m_core->call([](Server &s) { return s.requests(); });
}

void Simulator::clearRequests() {
  m_core->call([](Server &s) { s.requests().clear(); });
}

void Simulator::failFeedStarts(int count) {
  m_core->call([&](Server &s) { s.controls().failFeedStarts(count); });
}

void Simulator::failNext(int httpStatus, QByteArray body, int count) {
  m_core->call([&](Server &s) { s.controls().failNext(httpStatus, body, count); });
}

void Simulator::failNext(const CannedReply &reply, int count) {
  m_core->call([&](Server &s) { s.controls().failNext(reply, count); });
}

void Simulator::malformNext(int count) {
  m_core->call([&](Server &s) { s.controls().malformNext(count); });
}

void Simulator::setReplyDelay(int ms) {
  m_core->call([&](Server &s) { s.setReplyDelay(ms); });
}

void Simulator::failNextAt(const QString &path, int httpStatus, int count) {
  m_core->call([&](Server &s) { s.controls().failNextAt(path, httpStatus, count); });
}

void Simulator::setPathDelay(const QString &path, int ms) {
  m_core->call([&](Server &s) { s.setPathDelay(path, ms); });
}

void Simulator::stall(int ms) {
  m_core->call([&](Server &s) { s.stall(ms); });
}

void Simulator::setClockOffset(qint64 ms) {
  m_core->call([&](Server &s) { s.setClockOffset(ms); });
}

void Simulator::logEvent(QByteArray eventJson) {
  if (!m_core->call([&](Server &s) { return s.logEvent(eventJson); }))
    throw Exception(QStringLiteral("Not an event message (no \"Event\" object): ") +
                    QString::fromUtf8(eventJson));
}

void Simulator::endSessions() {
  m_core->call([](Server &s) { s.sessions().clear(); });
}

void Simulator::setSessionLifetime(int ms) {
  m_core->call([&](Server &s) { s.sessions().setLifetime(ms); });
}

void Simulator::refuseConnections(int ms) {
  m_core->call([&](Server &s) { s.refuseConnections(ms); });
}

void Simulator::restart(int ms) {
  m_core->call([&](Server &s) { s.restart(ms); });
}

bool Simulator::isRefusingConnections() const {
  return m_core->call([](Server &s) { return s.isRefusing(); });
}

std::chrono::steady_clock::time_point Simulator::pushEvent(QByteArray eventJson) {
  return m_core->call([&](Server &s) {
    const auto sent = std::chrono::steady_clock::now();
    s.feed().push(QString::fromUtf8(eventJson));
    return sent;
  });
}

void Simulator::pushText(QString text) {
  m_core->call([&](Server &s) { s.feed().push(text); });
}

void Simulator::setOutgoingFrameSize(quint64 bytes) {
  m_core->call([&](Server &s) { s.feed().setOutgoingFrameSize(bytes); });
}

void Simulator::closeWebSockets() {
  m_core->call([](Server &s) { s.feed().closeAll(); });
}

void Simulator::abortWebSockets() {
  m_core->call([](Server &s) { s.feed().abortAll(); });
}

void Simulator::stopAnsweringPings() {
  m_core->call([](Server &s) { s.feed().deafenAll(); });
}

int Simulator::openWebSockets() const {
  return m_core->call([](Server &s) { return s.feed().openCount(); });
}

int Simulator::startedFeeds() const {
  return m_core->call([](Server &s) { return s.feed().startedCount(); });
}

QStringList Simulator::webSocketTextsReceived() const {
  return m_core->call([](Server &s) { return s.feed().textsReceived(); });
}

bool Simulator::waitFor(std::function<bool()> condition, int timeoutMs) {
  const QDeadlineTimer deadline(timeoutMs);
  while (!condition()) {
    if (deadline.hasExpired())
      return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  }
  return true;
}

void Simulator::setDemoMode(int intervalMs) {
  m_core->call([&](Server &s) { s.setDemoMode(intervalMs); });
}

QString Simulator::adminLogin() const {
  return m_core->call([](Server &s) { return s.model().adminLogin; });
}

QString Simulator::adminPassword() const {
  return m_core->call([](Server &s) { return s.model().adminPassword; });
}

void Simulator::setAdminCredentials(QString login, QString password) {
  m_core->call([&](Server &s) {
    s.model().adminLogin = login;
    s.model().adminPassword = password;
    s.model().passwordGenerated = false;
  });
}

void Simulator::setLoginVersion(const QString &dbBiostarVersion) {
  m_core->call([&](Server &s) {
    if (dbBiostarVersion.isEmpty())
      s.model().version.reset();
    else
      s.model().version =
          QJsonObject{{QStringLiteral("dbBiostarVersion"), dbBiostarVersion},
                      {QStringLiteral("biostarVersion"), dbBiostarVersion.section(u'.', 0, 2)}};
  });
}

void Simulator::omitDeviceTypeName(const QStringList &deviceIds) {
  m_core->call([&](Server &s) {
    for (const QString &id : deviceIds)
      s.model().omit.deviceTypeName.insert(id);
  });
}

void Simulator::omitEventId(const QStringList &userIds, const QStringList &deviceIds) {
  m_core->call([&](Server &s) {
    for (const QString &id : userIds)
      s.model().omit.eventIdUsers.insert(id);
    for (const QString &id : deviceIds)
      s.model().omit.eventIdDevices.insert(id);
  });
}

void Simulator::omitDeviceListTotal() {
  m_core->call([](Server &s) { s.model().omit.deviceListTotal = true; });
}

void Simulator::clearOmissions() {
  m_core->call([](Server &s) { s.model().omit = RowOmissions(); });
}

QString Simulator::sessionId() const {
  return m_core->call([](Server &s) { return s.sessions().last(); });
}

void Simulator::setUserPhotoBytes(const QString &userId, qsizetype bytes) {
  m_core->call([&](Server &s) { s.model().setPhotoBytes(userId, bytes); });
}

void Simulator::setPhotoFormat(PhotoFormat format) {
  m_core->call([&](Server &s) { s.model().setPhotoFormat(format); });
}

QStringList Simulator::userIds() const {
  return m_core->call([](Server &s) {
    QStringList ids;
    for (const SimUser &user : s.model().users)
      ids.append(user.id());
    return ids;
  });
}

QStringList Simulator::deviceIds() const {
  return m_core->call([](Server &s) {
    QStringList ids;
    for (const QJsonObject &device : s.model().devices)
      ids.append(device.value(QStringLiteral("id")).toString());
    return ids;
  });
}

QByteArray Simulator::punchEventFor(const QString &userId, const QString &deviceId, int eventCode,
                                    const QDateTime &at) const {
  return m_core->call([&](Server &s) { return s.punchEventFor(userId, deviceId, eventCode, at); });
}

} // namespace bs2sim
