#pragma once

#include "Http.h"

#include <QAbstractHttpServer>
#include <QTcpSocket>

#include <functional>

namespace bs2sim {

// Qt's HTTP server with the request handling left to one callback. Replies are written whole by
// reply() (now or later), which is what lets a reply wait without holding up other connections.
// WebSocket upgrades are accepted on "/wsapi" only.
class SimHttpServer : public QAbstractHttpServer {
  Q_OBJECT
public:
  using RequestHandler = std::function<void(HttpRequest, QTcpSocket *)>;
  explicit SimHttpServer(RequestHandler handler, QObject *parent = nullptr);

  static void reply(QTcpSocket *socket, const HttpReply &reply, bool closeAfter);

protected:
  bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
  void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
  RequestHandler m_handler;
};

} // namespace bs2sim
