/*
 * Answers HTTP/1.1 requests on the loopback address with a preset reply and records them for the
 * test to inspect. The constructor binds the port and connects the handlers, then moves the
 * listening socket to its own thread, where requests are cut from a buffer kept per connection.
 * Reply, requests and connection count are shared with the test's thread under one mutex. A
 * request is recorded before its reply is written, so a client that has its answer finds the
 * request in the list.
 */
#include "TinyHttpServer.h"

#include <QFile>
#include <QHostAddress>
#include <QMetaObject>
#include <QMutexLocker>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

#include <stdexcept>

using namespace Qt::StringLiterals;

// The first match wins when a header is repeated. An absent header and an empty one both give an
// empty value; hasHeader tells them apart.
QByteArray SeenRequest::header(const QByteArray &name) const {
  for (const auto &[n, v] : headers) {
    if (n.compare(name, Qt::CaseInsensitive) == 0)
      return v;
  }
  return {};
}

bool SeenRequest::hasHeader(const QByteArray &name) const {
  for (const auto &h : headers) {
    if (h.first.compare(name, Qt::CaseInsensitive) == 0)
      return true;
  }
  return false;
}

namespace {

QByteArray readFile(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw std::runtime_error("cannot read test file " + path.toStdString());
  return file.readAll();
}

// Parses complete requests off the front of buffer; returns nullopt until one is whole.
std::optional<SeenRequest> takeRequest(QByteArray &buffer) {
  const qsizetype end = buffer.indexOf("\r\n\r\n");
  if (end < 0)
    return std::nullopt;
  // Splitting at "\n" leaves a "\r" on the lines, which trimmed() removes below.
  const QList<QByteArray> lines = buffer.left(end).split('\n');
  SeenRequest request;
  const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
  request.method = first.value(0);
  request.target = first.value(1);
  qsizetype length = 0;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QByteArray line = lines[i];
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0)
      continue;
    const QByteArray name = line.left(colon).trimmed();
    const QByteArray value = line.mid(colon + 1).trimmed();
    request.headers.append({name, value});
    if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
      length = value.toLongLong();
  }
  // The 4 is the blank-line marker. With the head ending at 40 and a Content-Length of 5, 49 bytes
  // are needed. Until then the buffer stays untouched and the head is parsed again when more data
  // arrives.
  if (buffer.size() < end + 4 + length)
    return std::nullopt;
  request.body = buffer.mid(end + 4, length);
  // Removes just this request, so that the next one on the same connection starts at the front.
  buffer.remove(0, end + 4 + length);
  return request;
}

} // namespace

TinyHttpServer::TinyHttpServer(std::optional<Tls> tls) : m_tls(tls.has_value()) {
  if (tls) {
    auto server = std::make_unique<QSslServer>();
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(QSslCertificate(readFile(tls->certificatePem)));
    config.setPrivateKey(QSslKey(readFile(tls->keyPem), QSsl::Rsa));
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    server->setSslConfiguration(config);
    m_server = std::move(server);
  } else {
    m_server = std::make_unique<QTcpServer>();
  }
  // Port 0 lets the system pick a free port, so servers can run side by side.
  if (!m_server->listen(QHostAddress::LocalHost, 0))
    throw std::runtime_error("tiny server cannot listen");
  m_port = m_server->serverPort();

  // The handler holds the server itself: the destructor releases m_server while connections may
  // still be arriving on the server's thread.
  QTcpServer *server = m_server.get();
  // With the server as context object, the handler runs on the server's thread once it has moved
  // there, and the sockets are created on that thread.
  QObject::connect(server, &QTcpServer::pendingConnectionAvailable, server, [this, server] {
    while (QTcpSocket *socket = server->nextPendingConnection()) {
      int connection = 0;
      {
        QMutexLocker lock(&m_mutex);
        connection = ++m_connections;
      }
      auto buffer = std::make_shared<QByteArray>();
      QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer, connection] {
        *buffer += socket->readAll();
        // One read may bring several requests or part of one, hence the loop.
        while (std::optional<SeenRequest> request = takeRequest(*buffer)) {
          request->connection = connection;
          CannedReply reply;
          {
            // Held only to record and to copy the reply, so a slow write does not block the test's
            // thread.
            QMutexLocker lock(&m_mutex);
            m_requests.append(*request);
            reply = m_reply;
          }
          if (reply.silent)
            continue;
          QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " Canned\r\n";
          for (const auto &[name, value] : reply.headers)
            out += name + ": " + value + "\r\n";
          // Without a length, closing marks the end of the body. The return skips requests still
          // in the buffer.
          if (reply.unannounced) {
            socket->write(out + "Connection: close\r\n\r\n" + reply.body);
            socket->disconnectFromHost();
            return;
          }
          out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n" + reply.body;
          socket->write(out);
        }
      });
    }
  });
  // Moved after the connects and before the thread starts, while the current thread still owns the
  // server.
  m_server->moveToThread(&m_thread);
  m_thread.start();
}

// The server is deleted on its own thread, as its sockets live there, and the call blocks until
// that is done. Calling this from the server's thread would deadlock. Thread and handlers are
// finished before the members they use are destroyed.
TinyHttpServer::~TinyHttpServer() {
  QTcpServer *server = m_server.release();
  QMetaObject::invokeMethod(
      server,
      [server] {
        server->close();
        delete server; // its sockets are its children
      },
      Qt::BlockingQueuedConnection);
  m_thread.quit();
  m_thread.wait();
}

QString TinyHttpServer::baseUrl() const {
  return (m_tls ? u"https://127.0.0.1:"_s : u"http://127.0.0.1:"_s) + QString::number(m_port);
}

// Takes effect with the next request parsed, also on connections already open.
void TinyHttpServer::setReply(CannedReply reply) {
  QMutexLocker lock(&m_mutex);
  m_reply = std::move(reply);
}

// Returns a copy, which the caller can read while the server goes on recording.
QList<SeenRequest> TinyHttpServer::requests() const {
  QMutexLocker lock(&m_mutex);
  return m_requests;
}

int TinyHttpServer::connections() const {
  QMutexLocker lock(&m_mutex);
  return m_connections;
}
