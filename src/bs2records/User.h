#pragma once

#include "bs2records/Card.h"
#include "bs2records/IdName.h"
#include "json/JsonValue.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <vector>

// One user of the server, mostly as the text the server sends.
class TUser {
public:
  // Longest name the record keeps; longer names are cut on every assignment.
  static constexpr qsizetype kNameLength = 48;

  TUser();

  QString UserId;
  const QString &Name() const { return FName; }
  void SetName(const QString &name);
  // The last assigned name was longer than kNameLength and Name() holds its start only.
  bool NameCut() const { return FNameCut; }
  QString Disabled = QStringLiteral("false");
  int CardCount = 0;
  int QrCount = 0;
  int MobileCount = 0;
  int FaceCount = 0;
  int VisualFaceCount = 0;
  int FingerprintTemplateCount = 0;
  int LastModified = 0;
  QString Email;
  QString PhoneNumber;
  QString PasswordExist;
  QString PhotoExist;
  QString Photo; // Base64 image data; only read when asked for
  // The same base64 text as the server's bytes, for a reader that only decodes it: filled instead
  // of Photo when loaded with PhotoAs::Bytes, which spares the widening to UTF-16 and back.
  QByteArray PhotoBase64;
  QString PinExist;
  QDateTime StartDatetime;
  QDateTime ExpiryDatetime;
  bool Expired = false;
  QString UserTitle;
  QString Department;
  TIdName UserGroup;
  std::vector<TIdName> CampsAfegits; // custom field values: IdId field id, Id field name, Name value
  std::vector<TCard> Cards;

  // Where Load puts "photo": nowhere, in Photo, or in PhotoBase64.
  enum class PhotoAs : std::uint8_t { Skipped, Text, Bytes };

  // Fills the user from one JSON user object, "photo" only when load_photo is true. Resets only the
  // card, QR and mobile counts; custom fields and cards are appended. On failure throws Exception
  // and keeps what was assigned before the failing member.
  void Load(const json::Value &jv, bool load_photo) {
    Load(jv, load_photo ? PhotoAs::Text : PhotoAs::Skipped);
  }
  void Load(const json::Value &jv, PhotoAs photo);

  void AddCusomUserField(const QString &name, const QString &id, const QString &item);
  // Whether the first custom field with ca_d's IdId holds ca_d's Name.
  bool ExistsCusomUserField(const TIdName &ca_d) const;
  // The value of the first custom field with that IdId, or empty.
  QString FindCustomUserFieldItem(const QString &id) const;

private:
  void loadCustomFields(const json::Value &array);
  void loadCards(const json::Value &array);

  QString FName;
  bool FNameCut = false;
};

// The result of a user query.
struct TUsers {
  std::vector<TUser> user;
  QString message;
  QString status_code;
  int total = 0;

  // Index of the first user with that UserId, or -1.
  int Find(const QString &UserId) const;
};
