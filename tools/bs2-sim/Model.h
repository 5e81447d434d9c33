#pragma once

#include "AdminData.h"
#include "Simulator.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace bs2sim {

// Where a user's photo comes from.
struct PhotoSource {
  enum class Kind { None, Given, Initials };
  Kind kind = Kind::Initials;
  QByteArray base64;   // Given
  qsizetype bytes = 0; // Initials: pad the drawn photo to this size (0 = as drawn)
};

// Members left out of chosen rows, as some servers' rows lack them; every other row stays whole.
struct RowOmissions {
  QSet<QString> deviceTypeName; // device ids whose rows lack "device_type_id.name"
  QSet<QString> eventIdUsers;   // users whose event-log rows lack "id"
  QSet<QString> eventIdDevices; // devices whose event-log rows lack "id"
  bool deviceListTotal = false; // the device list's collection lacks "total"
};

struct SimUser {
  QJsonObject fields; // the user object as served, without "photo" and "photo_exists"
  PhotoSource photo;
  QString id() const { return fields.value(QStringLiteral("user_id")).toString(); }
  QString name() const { return fields.value(QStringLiteral("name")).toString(); }
};

// The server's data: administrator, users and devices. Lives on the server thread.
class Model {
public:
  // The built-in data set: a handful of users and six devices (one offline, one named "... [OLD]").
  // Its administrator password is random for each model.
  static Model defaults();
  // The fixture format is the built-in set's format (see README.md). Throws Exception with the
  // reason when the file cannot be read or does not hold a valid data set.
  static Model fromFile(const QString &path);
  static Model fromJson(const QByteArray &json, const QString &origin);

  QString adminLogin;
  QString adminPassword;
  bool passwordGenerated = false;
  // The login reply's "version" object: only when the fixture or an option gives one, as no public
  // source shows the member.
  std::optional<QJsonObject> version;
  std::optional<QJsonObject> update; // the update service (fixture member "update"); none without it
  QList<SimUser> users;
  QList<QJsonObject> devices;
  AdminData admin; // groups, custom fields, cards, events, doors, event types, Wiegand formats
  RowOmissions omit;

  const SimUser *findUser(const QString &id) const;
  // The user object as served by users/<id>, with "photo_exists" and, when there is one, "photo".
  std::optional<QJsonObject> servedUser(const QString &id) const;
  QJsonObject *findDevice(const QString &id);
  // Gives the user a drawn photo of exactly this size; throws Exception for an unknown user.
  void setPhotoBytes(const QString &userId, qsizetype bytes);
  // Drawn photos: a JPEG portrait (the default, as the server stores them) or the square PNG.
  void setPhotoFormat(PhotoFormat format);
  PhotoFormat photoFormat() const { return m_photoFormat; }

private:
  QByteArray photoBase64(const SimUser &user) const;
  mutable QHash<QString, QByteArray> m_drawnPhotos; // user id -> base64, drawn on first use
  PhotoFormat m_photoFormat = PhotoFormat::Jpeg;
};

} // namespace bs2sim
