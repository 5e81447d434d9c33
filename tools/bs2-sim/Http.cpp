#include "Http.h"

#include <QJsonDocument>

namespace bs2sim {

QJsonObject responseObject(const QString &code, const QString &message) {
  return QJsonObject{{QStringLiteral("code"), code},
                     {QStringLiteral("link"), QStringLiteral("https://support.example.invalid/")},
                     {QStringLiteral("message"), message}};
}

HttpReply jsonReply(int status, QJsonObject members, const QString &code, const QString &message) {
  members.insert(QStringLiteral("Response"), responseObject(code, message));
  // The server's own status mark beside every "Response", a number (0) whatever the HTTP status.
  members.insert(QStringLiteral("httpResponseStatus"), 0);
  HttpReply reply;
  reply.status = status;
  reply.body = QJsonDocument(members).toJson(QJsonDocument::Compact);
  return reply;
}

HttpReply successReply(QJsonObject members) {
  return jsonReply(200, std::move(members), QStringLiteral("0"), QStringLiteral("Success"));
}

HttpReply errorReply(int status, const QString &code, const QString &message) {
  return jsonReply(status, {}, code, message);
}

QByteArray reasonPhrase(int status) {
  switch (status) {
  case 200:
    return QByteArrayLiteral("OK");
  case 201:
    return QByteArrayLiteral("Created");
  case 204:
    return QByteArrayLiteral("No Content");
  case 400:
    return QByteArrayLiteral("Bad Request");
  case 401:
    return QByteArrayLiteral("Unauthorized");
  case 403:
    return QByteArrayLiteral("Forbidden");
  case 404:
    return QByteArrayLiteral("Not Found");
  case 405:
    return QByteArrayLiteral("Method Not Allowed");
  case 429:
    return QByteArrayLiteral("Too Many Requests");
  case 500:
    return QByteArrayLiteral("Internal Server Error");
  case 502:
    return QByteArrayLiteral("Bad Gateway");
  case 503:
    return QByteArrayLiteral("Service Unavailable");
  default:
    return QByteArrayLiteral("Status");
  }
}

QByteArray serialize(const HttpReply &reply, bool closeAfter) {
  QByteArray out;
  out.reserve(reply.body.size() + 256);
  out += "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
  if (!reply.contentType.isEmpty())
    out += "Content-Type: " + reply.contentType + "\r\n";
  out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
  for (const auto &[name, value] : reply.headers)
    out += name + ": " + value + "\r\n";
  if (closeAfter)
    out += "Connection: close\r\n";
  out += "\r\n";
  out += reply.body;
  return out;
}

} // namespace bs2sim
