#include "bs2records/User.h"

#include "bs2records/ValueRules.h"

#include <algorithm>
#include <type_traits>

// Lists of thousands of users grow by moving, never by deep copies.
static_assert(std::is_nothrow_move_constructible_v<TUser>);

TUser::TUser() : StartDatetime(bs2::zeroDateTime()), ExpiryDatetime(StartDatetime) {}

void TUser::SetName(const QString &name) {
  qsizetype length = std::min(name.size(), kNameLength);
  // Never keep half of a surrogate pair.
  if (length == kNameLength && length < name.size() && name.at(length - 1).isHighSurrogate())
    --length;
  FName = name.left(length);
  FNameCut = length < name.size();
}

void TUser::Load(const json::Value &jv, PhotoAs photo) {
  CardCount = 0;
  QrCount = 0;
  MobileCount = 0;
  for (const json::Member &m : jv.members()) {
    const std::string_view name = bs2::nameOf(m);
    json::Value v = m.value();
    if (name == "user_id")
      UserId = v.text();
    else if (name == "name")
      SetName(v.text());
    else if (name == "disabled")
      Disabled = bs2::flagText(v);
    else if (name == "card_count")
      CardCount = bs2::toInteger(v);
    else if (name == "qr_count")
      QrCount = bs2::toInteger(v);
    else if (name == "mobile_count")
      MobileCount = bs2::toInteger(v);
    else if (name == "face_count")
      FaceCount = bs2::toInteger(v);
    else if (name == "visual_face_count")
      VisualFaceCount = bs2::toInteger(v);
    else if (name == "fingerprint_template_count")
      FingerprintTemplateCount = bs2::toInteger(v);
    else if (name == "last_modified")
      LastModified = bs2::toInteger(v);
    else if (name == "email")
      Email = v.text();
    else if (name == "phone")
      PhoneNumber = v.text();
    else if (name == "password_exists")
      PasswordExist = bs2::flagText(v);
    else if (name == "photo_exists")
      PhotoExist = bs2::flagText(v);
    else if (name == "photo") {
      if (photo == PhotoAs::Text)
        Photo = v.text();
      else if (photo == PhotoAs::Bytes)
        PhotoBase64 = v.isString() ? v.utf8().toByteArray() : v.text().toUtf8();
    } else if (name == "pin_exists")
      PinExist = bs2::flagText(v);
    else if (name == "start_datetime")
      StartDatetime = bs2::toServerDateTime(v);
    else if (name == "expiry_datetime")
      ExpiryDatetime = bs2::toServerDateTime(v);
    else if (name == "expired")
      Expired = bs2::toBoolean(v);
    else if (name == "user_title")
      UserTitle = v.text();
    else if (name == "department")
      Department = v.text();
    else if (name == "user_group_id") {
      for (const json::Member &g : v.members()) {
        if (bs2::nameOf(g) == "id")
          UserGroup.Id = g.value().text();
        else if (bs2::nameOf(g) == "name")
          UserGroup.Name = g.value().text();
      }
    } else if (name == "user_custom_fields")
      loadCustomFields(v);
    else if (name == "cards")
      loadCards(v);
  }
}

void TUser::loadCustomFields(const json::Value &array) {
  for (const json::Value &element : array.elements()) {
    QString fieldId, fieldName, item;
    for (const json::Member &m : element.members()) {
      if (bs2::nameOf(m) == "item") {
        item = m.value().text();
      } else if (bs2::nameOf(m) == "custom_field") {
        for (const json::Member &f : m.value().members()) {
          if (bs2::nameOf(f) == "id")
            fieldId = f.value().text();
          else if (bs2::nameOf(f) == "name")
            fieldName = f.value().text();
        }
      }
    }
    // Only values of a named field are kept.
    if (!fieldName.isEmpty())
      CampsAfegits.push_back(TIdName{std::move(fieldId), std::move(fieldName), std::move(item)});
  }
}

void TUser::loadCards(const json::Value &array) {
  for (const json::Value &element : array.elements()) {
    if (!element.has("id"))
      continue;
    TCard card;
    card.Load(element);
    Cards.push_back(std::move(card));
  }
}

void TUser::AddCusomUserField(const QString &name, const QString &id, const QString &item) {
  CampsAfegits.push_back(TIdName{id, name, item});
}

bool TUser::ExistsCusomUserField(const TIdName &ca_d) const {
  for (const TIdName &field : CampsAfegits) {
    if (field.IdId == ca_d.IdId)
      return field.Name == ca_d.Name;
  }
  return false;
}

QString TUser::FindCustomUserFieldItem(const QString &id) const {
  for (const TIdName &field : CampsAfegits) {
    if (field.IdId == id)
      return field.Name;
  }
  return {};
}

int TUsers::Find(const QString &UserId) const {
  for (std::size_t i = 0; i < user.size(); ++i) {
    if (user[i].UserId == UserId)
      return static_cast<int>(i);
  }
  return -1;
}
