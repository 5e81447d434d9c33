#pragma once

#include "Simulator.h"

#include <QByteArray>
#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

namespace bs2sim {

// A request as the endpoints see it: what was received plus its decoded path segments.
struct HttpRequest {
  RecordedRequest received;
  QStringList segments; // decoded path segments, e.g. {"api", "users", "7"}
  QUrlQuery query;
  QHostAddress peer;
};

struct HttpReply {
  int status = 200;
  QByteArray contentType = QByteArrayLiteral("application/json;charset=UTF-8");
  QList<QPair<QByteArray, QByteArray>> headers; // besides Content-Type and Content-Length
  QByteArray body;
};

// The server's "Response" object: {"code": code, "link": ..., "message": message}.
QJsonObject responseObject(const QString &code, const QString &message);
// A reply whose body is `members` plus a "Response" object.
HttpReply jsonReply(int status, QJsonObject members, const QString &code, const QString &message);
HttpReply successReply(QJsonObject members = {});
HttpReply errorReply(int status, const QString &code, const QString &message);

// The whole reply as it goes on the wire (HTTP/1.1, with Content-Length).
QByteArray serialize(const HttpReply &reply, bool closeAfter);
QByteArray reasonPhrase(int status);

} // namespace bs2sim
