#include "User.h"

#include "ValueRules.h"

TUser::TUser() : StartDatetime(bs2::zeroDateTime()), ExpiryDatetime(StartDatetime) {}

void TUser::SetName(const QString &name) {
  qsizetype length = std::min(name.size(), kNameLength);
  // Never keep half of a surrogate pair.
  if (length == kNameLength && length < name.size() && name.at(length - 1).isHighSurrogate())
    --length;
  FName = name.left(length);
}

void TUser::Load(const json::Value &jv, bool load_photo) {
  CardCount = 0;
  QrCount = 0;
  MobileCount = 0;
  for (const json::Member &m : jv.members()) {
    json::Value v = m.value();
    if (m.nameIs("user_id"))
      UserId = v.text();
    else if (m.nameIs("name"))
      SetName(v.text());
    else if (m.nameIs("disabled"))
      Disabled = v.text();
    else if (m.nameIs("card_count"))
      CardCount = bs2::toInteger(v);
    else if (m.nameIs("qr_count"))
      QrCount = bs2::toInteger(v);
    else if (m.nameIs("mobile_count"))
      MobileCount = bs2::toInteger(v);
    else if (m.nameIs("face_count"))
      FaceCount = bs2::toInteger(v);
    else if (m.nameIs("visual_face_count"))
      VisualFaceCount = bs2::toInteger(v);
    else if (m.nameIs("fingerprint_template_count"))
      FingerprintTemplateCount = bs2::toInteger(v);
    else if (m.nameIs("last_modified"))
      LastModified = bs2::toInteger(v);
    else if (m.nameIs("email"))
      Email = v.text();
    else if (m.nameIs("phone"))
      PhoneNumber = v.text();
    else if (m.nameIs("password_exists"))
      PasswordExist = v.text();
    else if (m.nameIs("photo_exists"))
      PhotoExist = v.text();
    else if (m.nameIs("photo")) {
      if (load_photo)
        Photo = v.text();
    } else if (m.nameIs("pin_exists"))
      PinExist = v.text();
    else if (m.nameIs("start_datetime"))
      StartDatetime = bs2::toServerDateTime(v.text());
    else if (m.nameIs("expiry_datetime"))
      ExpiryDatetime = bs2::toServerDateTime(v.text());
    else if (m.nameIs("expired"))
      Expired = bs2::toBoolean(v);
    else if (m.nameIs("user_title"))
      UserTitle = v.text();
    else if (m.nameIs("department"))
      Department = v.text();
    else if (m.nameIs("user_group_id")) {
      for (const json::Member &g : v.members()) {
        if (g.nameIs("id"))
          UserGroup.Id = g.value().text();
        else if (g.nameIs("name"))
          UserGroup.Name = g.value().text();
      }
    } else if (m.nameIs("user_custom_fields"))
      loadCustomFields(v);
    else if (m.nameIs("cards"))
      loadCards(v);
  }
}

void TUser::loadCustomFields(const json::Value &array) {
  for (const json::Value &element : array.elements()) {
    QString fieldId, fieldName, item;
    for (const json::Member &m : element.members()) {
      if (m.nameIs("item")) {
        item = m.value().text();
      } else if (m.nameIs("custom_field")) {
        for (const json::Member &f : m.value().members()) {
          if (f.nameIs("id"))
            fieldId = f.value().text();
          else if (f.nameIs("name"))
            fieldName = f.value().text();
        }
      }
    }
    // Only values of a named field are kept.
    if (!fieldName.isEmpty())
      AddCusomUserField(fieldName, fieldId, item);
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
