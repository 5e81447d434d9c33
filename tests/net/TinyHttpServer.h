#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QThread>

#include <memory>
#include <optional>

class QTcpServer;

// One request as it arrived at the tiny server.
struct SeenRequest {
  QByteArray method;
  QByteArray target; // path and query as on the request line
  QList<QPair<QByteArray, QByteArray>> headers;
  QByteArray body;
  int connection = 0; // which connection carried it, counted from 1

  QByteArray header(const QByteArray &name) const;
  bool hasHeader(const QByteArray &name) const;
};

// The reply every request gets.
struct CannedReply {
  int status = 200;
  QList<QPair<QByteArray, QByteArray>> headers;
  QByteArray body;
  bool silent = false;      // read the request and never answer
  bool unannounced = false; // no Content-Length: the body ends when the server closes the connection
};

// A minimal HTTP/1.1 server on 127.0.0.1 with keep-alive, plain or TLS, on its own thread.
class TinyHttpServer {
public:
  struct Tls {
    QString certificatePem;
    QString keyPem;
  };
  explicit TinyHttpServer(std::optional<Tls> tls = std::nullopt);
  ~TinyHttpServer();

  quint16 port() const { return m_port; }
  QString baseUrl() const; // "http(s)://127.0.0.1:<port>"
  void setReply(CannedReply reply);
  QList<SeenRequest> requests() const;
  int connections() const;

private:
  friend class TinyHttpServerWorker;
  QThread m_thread;
  std::unique_ptr<QTcpServer> m_server; // lives in m_thread
  bool m_tls = false;
  quint16 m_port = 0;
  mutable QMutex m_mutex;
  CannedReply m_reply;
  QList<SeenRequest> m_requests;
  int m_connections = 0;
};
