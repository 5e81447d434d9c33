#include "Model.h"

#include "DefaultData.h"
#include "Photo.h"
#include "Portrait.h"
#include "core/Exception.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRandomGenerator>
#include <QSet>

namespace bs2sim {
namespace {

QString generatedPassword() {
  static constexpr char16_t kAlphabet[] = u"abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  constexpr int kAlphabetSize = static_cast<int>(std::size(kAlphabet)) - 1;
  QString password;
  for (int i = 0; i < 16; ++i)
    password += QChar(kAlphabet[QRandomGenerator::system()->bounded(kAlphabetSize)]);
  return password;
}

[[noreturn]] void fail(const QString &origin, const QString &reason) {
  throw Exception(QStringLiteral("Fixture ") + origin + QStringLiteral(": ") + reason);
}

bool isFalse(const QJsonValue &v) {
  return v == QJsonValue(false) || v == QJsonValue(QStringLiteral("false"));
}

SimUser readUser(QJsonObject fields, const QString &origin, qsizetype index) {
  const QString where = QStringLiteral("users[") + QString::number(index) + QStringLiteral("]");
  const QJsonValue id = fields.value(QStringLiteral("user_id"));
  if (!id.isString() || id.toString().isEmpty())
    fail(origin, where + QStringLiteral(" needs a non-empty text \"user_id\""));

  SimUser user;
  const QJsonValue photo = fields.take(QStringLiteral("photo"));
  const QJsonValue photoBytes = fields.take(QStringLiteral("photo_bytes"));
  const QJsonValue photoExists = fields.take(QStringLiteral("photo_exists"));
  if (!photo.isUndefined()) {
    if (!photo.isString())
      fail(origin, where + QStringLiteral(": \"photo\" must be base64 text"));
    user.photo = {PhotoSource::Kind::Given, photo.toString().toLatin1(), 0};
  } else if (!photoExists.isUndefined() && isFalse(photoExists)) {
    user.photo.kind = PhotoSource::Kind::None;
  } else if (!photoBytes.isUndefined()) {
    if (!photoBytes.isDouble() || photoBytes.toDouble() < 0 || photoBytes.toDouble() > 64.0 * 1024 * 1024)
      fail(origin, where + QStringLiteral(": \"photo_bytes\" must be a size from 0 to 64 MiB"));
    user.photo.bytes = static_cast<qsizetype>(photoBytes.toDouble());
  }
  user.fields = std::move(fields);
  return user;
}

// The members a real user object carries beyond what the built-in set writes out, all as text.
void addUserMembers(QJsonObject &fields, qsizetype index) {
  const QJsonObject members{
      {QStringLiteral("pin_exists"), QStringLiteral("false")},
      {QStringLiteral("password_exists"), QStringLiteral("false")},
      {QStringLiteral("updated_count"), QStringLiteral("0")},
      {QStringLiteral("last_modified"), QString::number(100 + index)},
      {QStringLiteral("idx_last_modified"), QString::number(100 + index)},
      {QStringLiteral("start_datetime"), QStringLiteral("2001-01-01T00:00:00.00Z")},
      {QStringLiteral("expiry_datetime"), QStringLiteral("2030-12-31T23:59:00.00Z")},
      {QStringLiteral("security_level"), QStringLiteral("0")},
      {QStringLiteral("display_duration"), QStringLiteral("0")},
      {QStringLiteral("display_count"), QStringLiteral("0")},
      {QStringLiteral("inherited"), QStringLiteral("true")},
      {QStringLiteral("expired"), QStringLiteral("false")},
      {QStringLiteral("fingerprint_template_count"), QStringLiteral("0")},
      {QStringLiteral("face_count"), QStringLiteral("0")},
      {QStringLiteral("visual_face_count"), QStringLiteral("0")},
      {QStringLiteral("card_count"), QStringLiteral("0")},
      {QStringLiteral("access_groups"),
       QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("1")},
                              {QStringLiteral("name"), QStringLiteral("Full Access")}}}},
  };
  for (auto it = members.begin(); it != members.end(); ++it)
    if (!fields.contains(it.key()))
      fields.insert(it.key(), it.value());
  // The search indexes the server keeps beside a user's own texts.
  const QString id = fields.value(QStringLiteral("user_id")).toString();
  const QJsonObject more{
      {QStringLiteral("gender"), QStringLiteral("0")},
      {QStringLiteral("idx_user_id"), id},
      {QStringLiteral("idx_name"), fields.value(QStringLiteral("name")).toString().toLower()},
      {QStringLiteral("idx_phone"), fields.value(QStringLiteral("phone")).toString()},
      {QStringLiteral("idx_email"), fields.value(QStringLiteral("email")).toString()},
      {QStringLiteral("permission"),
       id == u"1" ? QJsonObject{{QStringLiteral("id"), QStringLiteral("1")},
                                {QStringLiteral("name"), QStringLiteral("Administrator")},
                                {QStringLiteral("description"), QStringLiteral("Every operation")}}
                  : QJsonObject{{QStringLiteral("id"), QStringLiteral("255")},
                                {QStringLiteral("name"), QStringLiteral("None")},
                                {QStringLiteral("description"), QString()}}},
  };
  for (auto it = more.begin(); it != more.end(); ++it)
    if (!fields.contains(it.key()))
      fields.insert(it.key(), it.value());
}

// Members a real device row carries that the program does not read.
void addDeviceMembers(QJsonObject &device) {
  if (!device.contains(QStringLiteral("rtsp")))
    device.insert(QStringLiteral("rtsp"), QJsonObject{{QStringLiteral("id"), QString()},
                                                      {QStringLiteral("resolution"), QStringLiteral("0")},
                                                      {QStringLiteral("port"), QStringLiteral("554")},
                                                      {QStringLiteral("enabled"), QStringLiteral("false")}});
  if (!device.contains(QStringLiteral("support_occupancy")))
    device.insert(QStringLiteral("support_occupancy"), QStringLiteral("false"));
  // The network settings a device row documents, and the product behind its firmware.
  QJsonObject lan = device.value(QStringLiteral("lan")).toObject();
  const QJsonObject lanMembers{{QStringLiteral("enable_dhcp"), QStringLiteral("false")},
                               {QStringLiteral("gateway"), QStringLiteral("192.0.2.1")},
                               {QStringLiteral("subnet_mask"), QStringLiteral("255.255.255.0")},
                               {QStringLiteral("connection_mode"), QStringLiteral("0")},
                               {QStringLiteral("device_port"), QStringLiteral("51211")},
                               {QStringLiteral("server_port"), QStringLiteral("51212")}};
  for (auto it = lanMembers.begin(); it != lanMembers.end(); ++it)
    if (!lan.contains(it.key()))
      lan.insert(it.key(), it.value());
  device.insert(QStringLiteral("lan"), lan);
  QJsonObject version = device.value(QStringLiteral("version")).toObject();
  if (!version.contains(QStringLiteral("product_name")))
    version.insert(QStringLiteral("product_name"),
                   device.value(QStringLiteral("device_type_id")).toObject().value(QStringLiteral("name")));
  device.insert(QStringLiteral("version"), version);
}

} // namespace

Model Model::defaults() {
  Model model = fromJson(defaultDataJson(), QStringLiteral("(built-in)"));
  for (qsizetype i = 0; i < model.users.size(); ++i)
    addUserMembers(model.users[i].fields, i);
  for (QJsonObject &device : model.devices)
    addDeviceMembers(device);
  model.admin = AdminData::defaults(model);
  return model;
}

Model Model::fromFile(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    fail(path, file.errorString());
  return fromJson(file.readAll(), path);
}

Model Model::fromJson(const QByteArray &json, const QString &origin) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
  if (error.error != QJsonParseError::NoError)
    fail(origin, error.errorString() + QStringLiteral(" at byte ") + QString::number(error.offset));
  if (!doc.isObject())
    fail(origin, QStringLiteral("the top level must be an object"));
  const QJsonObject root = doc.object();

  Model model;
  const QJsonObject admin = root.value(QStringLiteral("admin")).toObject();
  model.adminLogin = admin.value(QStringLiteral("login_id")).toString(QStringLiteral("admin"));
  if (model.adminLogin.isEmpty())
    fail(origin, QStringLiteral("\"admin.login_id\" is empty"));
  const QJsonValue password = admin.value(QStringLiteral("password"));
  if (password.isUndefined()) {
    model.adminPassword = generatedPassword();
    model.passwordGenerated = true;
  } else if (!password.isString()) {
    fail(origin, QStringLiteral("\"admin.password\" must be text"));
  } else {
    model.adminPassword = password.toString();
  }

  const QJsonValue version = root.value(QStringLiteral("version"));
  if (!version.isUndefined() && !version.isObject())
    fail(origin, QStringLiteral("\"version\" must be an object"));
  if (version.isObject())
    model.version = version.toObject();

  const QJsonValue update = root.value(QStringLiteral("update"));
  if (!update.isUndefined() && !update.isObject())
    fail(origin, QStringLiteral("\"update\" must be an object"));
  if (update.isObject())
    model.update = update.toObject();

  const QJsonValue users = root.value(QStringLiteral("users"));
  if (!users.isUndefined() && !users.isArray())
    fail(origin, QStringLiteral("\"users\" must be an array"));
  QSet<QString> seen;
  const QJsonArray userArray = users.toArray();
  for (qsizetype i = 0; i < userArray.size(); ++i) {
    if (!userArray.at(i).isObject())
      fail(origin, QStringLiteral("users[") + QString::number(i) + QStringLiteral("] is not an object"));
    SimUser user = readUser(userArray.at(i).toObject(), origin, i);
    if (seen.contains(user.id()))
      fail(origin, QStringLiteral("user id ") + user.id() + QStringLiteral(" appears twice"));
    seen.insert(user.id());
    model.users.append(std::move(user));
  }

  const QJsonValue devices = root.value(QStringLiteral("devices"));
  if (!devices.isUndefined() && !devices.isArray())
    fail(origin, QStringLiteral("\"devices\" must be an array"));
  seen.clear();
  const QJsonArray deviceArray = devices.toArray();
  for (qsizetype i = 0; i < deviceArray.size(); ++i) {
    const QString where = QStringLiteral("devices[") + QString::number(i) + QStringLiteral("]");
    const QJsonObject device = deviceArray.at(i).toObject();
    const QJsonValue id = device.value(QStringLiteral("id"));
    if (!deviceArray.at(i).isObject() || !id.isString() || id.toString().isEmpty())
      fail(origin, where + QStringLiteral(" needs to be an object with a non-empty text \"id\""));
    if (seen.contains(id.toString()))
      fail(origin, QStringLiteral("device id ") + id.toString() + QStringLiteral(" appears twice"));
    seen.insert(id.toString());
    model.devices.append(device);
  }
  model.admin = AdminData::fromJson(root, origin);
  return model;
}

const SimUser *Model::findUser(const QString &id) const {
  for (const SimUser &user : users)
    if (user.id() == id)
      return &user;
  return nullptr;
}

std::optional<QJsonObject> Model::servedUser(const QString &id) const {
  const SimUser *user = findUser(id);
  if (!user)
    return std::nullopt;
  QJsonObject served = user->fields;
  const QByteArray photo = photoBase64(*user);
  served.insert(QStringLiteral("photo_exists"),
                photo.isEmpty() ? QStringLiteral("false") : QStringLiteral("true"));
  if (!photo.isEmpty())
    served.insert(QStringLiteral("photo"), QString::fromLatin1(photo));
  return served;
}

QJsonObject *Model::findDevice(const QString &id) {
  for (QJsonObject &device : devices)
    if (device.value(QStringLiteral("id")).toString() == id)
      return &device;
  return nullptr;
}

void Model::setPhotoBytes(const QString &userId, qsizetype bytes) {
  for (SimUser &user : users) {
    if (user.id() == userId) {
      user.photo = PhotoSource{PhotoSource::Kind::Initials, {}, std::max<qsizetype>(0, bytes)};
      m_drawnPhotos.remove(userId);
      return;
    }
  }
  throw Exception(QStringLiteral("No user ") + userId + QStringLiteral(" in the data set"));
}

QByteArray Model::photoBase64(const SimUser &user) const {
  switch (user.photo.kind) {
  case PhotoSource::Kind::None:
    return {};
  case PhotoSource::Kind::Given:
    return user.photo.base64;
  case PhotoSource::Kind::Initials:
    break;
  }
  auto cached = m_drawnPhotos.constFind(user.id());
  if (cached != m_drawnPhotos.constEnd())
    return *cached;
  const QByteArray drawn = m_photoFormat == PhotoFormat::Png
                               ? paddedPng(initialsPhotoPng(user.name()), user.photo.bytes)
                               : paddedJpeg(portraitPhotoJpeg(user.name()), user.photo.bytes);
  return *m_drawnPhotos.insert(user.id(), drawn.toBase64());
}

void Model::setPhotoFormat(PhotoFormat format) {
  m_photoFormat = format;
  m_drawnPhotos.clear();
}

} // namespace bs2sim
