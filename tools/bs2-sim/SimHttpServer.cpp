#include "SimHttpServer.h"

#include <QHttpServerRequest>
#include <QUrl>

namespace bs2sim {
namespace {

QByteArray methodName(QHttpServerRequest::Method method) {
  switch (method) {
  case QHttpServerRequest::Method::Get:
    return QByteArrayLiteral("GET");
  case QHttpServerRequest::Method::Put:
    return QByteArrayLiteral("PUT");
  case QHttpServerRequest::Method::Delete:
    return QByteArrayLiteral("DELETE");
  case QHttpServerRequest::Method::Post:
    return QByteArrayLiteral("POST");
  case QHttpServerRequest::Method::Head:
    return QByteArrayLiteral("HEAD");
  case QHttpServerRequest::Method::Options:
    return QByteArrayLiteral("OPTIONS");
  case QHttpServerRequest::Method::Patch:
    return QByteArrayLiteral("PATCH");
  case QHttpServerRequest::Method::Connect:
    return QByteArrayLiteral("CONNECT");
  case QHttpServerRequest::Method::Trace:
    return QByteArrayLiteral("TRACE");
  default:
    return QByteArrayLiteral("UNKNOWN");
  }
}

bool isWebSocketUpgrade(const QHttpServerRequest &request) {
  return request.value(QByteArrayLiteral("upgrade")).compare("websocket", Qt::CaseInsensitive) == 0;
}

} // namespace

SimHttpServer::SimHttpServer(RequestHandler handler, QObject *parent)
    : QAbstractHttpServer(parent), m_handler(std::move(handler)) {}

bool SimHttpServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) {
  const QUrl url = request.url();
  if (isWebSocketUpgrade(request))
    return url.path() == u"/wsapi"; // true hands the socket to newWebSocketConnection

  HttpRequest in;
  in.received.method = methodName(request.method());
  in.received.path = url.path(QUrl::FullyEncoded);
  in.received.query = url.query(QUrl::FullyEncoded);
  in.received.headers = request.headers();
  in.received.body = request.body();
  for (const QString &segment : in.received.path.split(u'/', Qt::SkipEmptyParts))
    in.segments.append(QUrl::fromPercentEncoding(segment.toUtf8()));
  in.query = QUrlQuery(in.received.query);
  in.peer = request.remoteAddress();
  m_handler(std::move(in), socket);
  return true;
}

void SimHttpServer::missingHandler(const QHttpServerRequest &, QTcpSocket *socket) {
  reply(socket, errorReply(404, QStringLiteral("404"), QStringLiteral("Not found.")), true);
}

void SimHttpServer::reply(QTcpSocket *socket, const HttpReply &reply, bool closeAfter) {
  if (socket->state() != QAbstractSocket::ConnectedState)
    return;
  socket->write(serialize(reply, closeAfter));
  if (closeAfter)
    socket->disconnectFromHost();
}

} // namespace bs2sim
