#pragma once

#include "bs2-sim/Simulator.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QWebSocket>

#include <optional>

// Small blocking clients for talking to the simulator on 127.0.0.1 from a test.
namespace bs2sim::test {

using Headers = QList<QPair<QByteArray, QByteArray>>;

struct Reply {
  int status = 0; // 0 when no HTTP reply came (transport or TLS failure)
  QByteArray body;
  Headers headers;
  QString error; // transport error text; empty on success
  QByteArray header(QByteArrayView name) const;
};

// One HTTP exchange; waits at most 10 s. trusted: an extra certificate authority for HTTPS.
Reply send(const QString &url, const QByteArray &method, const QByteArray &body = {},
           const Headers &headers = {}, const std::optional<QSslCertificate> &trusted = {});

// Logs in with the simulator's administrator and returns the session id (empty on failure).
QString login(Simulator &sim, const std::optional<QSslCertificate> &trusted = {});
Headers session(const QString &id);

// A WebSocket client that keeps every message and frame it receives.
class FeedClient {
public:
  explicit FeedClient(const std::optional<QSslCertificate> &trusted = {});
  bool open(Simulator &sim, const QString &url); // waits for the connection (5 s)
  QWebSocket &socket() { return m_socket; }
  QStringList messages;
  QStringList frames;
  QString errorText;
  bool disconnected = false;

private:
  QWebSocket m_socket;
};

// A throw-away self-signed certificate for 127.0.0.1, made with openssl in a temporary folder.
struct TestCertificate {
  QString certificatePath;
  QString keyPath;
  QSslCertificate certificate;
};
// Empty when openssl is missing. Made once per test program.
std::optional<TestCertificate> testCertificate();

// Parses a JSON object or fails the calling test.
QJsonObject object(const QByteArray &json);

} // namespace bs2sim::test
