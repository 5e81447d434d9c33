#pragma once

// Reads one of the replies in the server's own shapes kept beside this header. The test target
// defines VISTREL_RECORDED_DIR as this folder.
#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cstring>
#include <stdexcept>
#include <string>

struct RecordedReply {
  int status = 0;  // the HTTP status; 0 for the WebSocket message
  QByteArray body; // the file's bytes: members in the server's order
  QJsonObject object() const { return QJsonDocument::fromJson(body).object(); }
};

// name: the file name without ".json", e.g. "user_with_photo". Throws when the file is missing or
// does not hold a JSON object, so that a broken fixture fails the test loudly.
inline RecordedReply recordedReply(const char *name) {
  QFile file(QStringLiteral(VISTREL_RECORDED_DIR "/") + QLatin1String(name) + QStringLiteral(".json"));
  if (!file.open(QIODevice::ReadOnly))
    throw std::runtime_error(std::string("no recorded reply ") + name);
  RecordedReply reply{200, file.readAll()};
  if (!QJsonDocument::fromJson(reply.body).isObject())
    throw std::runtime_error(std::string("recorded reply is not a JSON object: ") + name);
  if (std::strcmp(name, "session_error") == 0)
    reply.status = 401;
  else if (std::strcmp(name, "websocket_event") == 0)
    reply.status = 0;
  return reply;
}
