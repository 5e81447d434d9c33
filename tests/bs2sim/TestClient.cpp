#include "TestClient.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

namespace bs2sim::test {
namespace {

QSslConfiguration trusting(const std::optional<QSslCertificate> &trusted) {
  QSslConfiguration config = QSslConfiguration::defaultConfiguration();
  if (trusted)
    config.addCaCertificate(*trusted);
  return config;
}

} // namespace

QByteArray Reply::header(QByteArrayView name) const {
  for (const auto &[key, value] : headers)
    if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0)
      return value;
  return {};
}

Reply send(const QString &url, const QByteArray &method, const QByteArray &body, const Headers &headers,
           const std::optional<QSslCertificate> &trusted) {
  QNetworkAccessManager manager;
  QNetworkRequest request{QUrl(url)};
  request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
  request.setSslConfiguration(trusting(trusted));
  for (const auto &[name, value] : headers)
    request.setRawHeader(name, value);
  if (!body.isEmpty() && !request.hasRawHeader("Content-Type"))
    request.setRawHeader("Content-Type", "application/json");
  QNetworkReply *reply = manager.sendCustomRequest(request, method, body);

  QEventLoop loop;
  QTimer::singleShot(10000, &loop, &QEventLoop::quit);
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  if (!reply->isFinished())
    loop.exec();

  Reply out;
  if (!reply->isFinished()) {
    out.error = QStringLiteral("timed out");
    reply->abort();
  }
  out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  out.body = reply->readAll();
  out.headers = reply->rawHeaderPairs();
  if (reply->error() != QNetworkReply::NoError && out.status == 0)
    out.error = reply->errorString();
  delete reply;
  return out;
}

QString login(Simulator &sim, const std::optional<QSslCertificate> &trusted) {
  const QByteArray body = "{\"User\": {\"login_id\": \"" + sim.adminLogin().toUtf8() + "\",\"password\": \"" +
                          sim.adminPassword().toUtf8() + "\"}}";
  const Reply reply = send(sim.apiUrl() + QStringLiteral("login"), "POST", body, {}, trusted);
  return QString::fromUtf8(reply.header("bs-session-id"));
}

Headers session(const QString &id) { return {{QByteArrayLiteral("bs-session-id"), id.toUtf8()}}; }

FeedClient::FeedClient(const std::optional<QSslCertificate> &trusted) {
  m_socket.setSslConfiguration(trusting(trusted));
  QObject::connect(&m_socket, &QWebSocket::textMessageReceived,
                   [this](const QString &m) { messages.append(m); });
  QObject::connect(&m_socket, &QWebSocket::textFrameReceived,
                   [this](const QString &f, bool) { frames.append(f); });
  QObject::connect(&m_socket, &QWebSocket::disconnected, [this] { disconnected = true; });
  QObject::connect(&m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error),
                   [this](QAbstractSocket::SocketError) { errorText = m_socket.errorString(); });
  QObject::connect(&m_socket, &QWebSocket::sslErrors,
                   [this](const QList<QSslError> &errors) { errorText = errors.value(0).errorString(); });
}

bool FeedClient::open(Simulator &sim, const QString &url) {
  m_socket.open(QUrl(url));
  return sim.waitFor(
             [this] { return m_socket.state() == QAbstractSocket::ConnectedState || !errorText.isEmpty(); },
             5000) &&
         m_socket.state() == QAbstractSocket::ConnectedState;
}

std::optional<TestCertificate> testCertificate() {
  static QTemporaryDir dir;
  static const std::optional<TestCertificate> made = []() -> std::optional<TestCertificate> {
    if (!dir.isValid())
      return std::nullopt;
    TestCertificate pair{dir.filePath(QStringLiteral("cert.pem")), dir.filePath(QStringLiteral("key.pem")),
                         QSslCertificate()};
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                   QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                   QStringLiteral("-keyout"), pair.keyPath, QStringLiteral("-out"), pair.certificatePath});
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
      return std::nullopt;
    const QList<QSslCertificate> certs = QSslCertificate::fromPath(pair.certificatePath);
    if (certs.isEmpty())
      return std::nullopt;
    pair.certificate = certs.first();
    return pair;
  }();
  return made;
}

QJsonObject object(const QByteArray &json) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << json.left(200).constData();
  EXPECT_TRUE(doc.isObject()) << json.left(200).constData();
  return doc.object();
}

} // namespace bs2sim::test
