#include "RecordTestSupport.h"
#include "bs2records/BS2_API2_CustomTypes.h"
#include "bs2records/BS2_API_CustomTypes.h"
#include "bs2records/ValueRules.h"

#include <QDate>
#include <QTime>

using namespace Qt::StringLiterals;

namespace {

TEST(IdName, LoadTakesIdAndNameWhenPresentOnly) {
  TIdName ref{u"field"_s, u"old id"_s, u"old name"_s};
  ref.Load(jsonOf(R"({"name":"Staff","other":1})"));
  EXPECT_EQ(ref, (TIdName{u"field"_s, u"old id"_s, u"Staff"_s}));
  ref.Load(jsonOf(R"({"id":12})"));
  EXPECT_EQ(ref, (TIdName{u"field"_s, u"12"_s, u"Staff"_s}));
}

TEST(User, Defaults) {
  TUser u;
  EXPECT_EQ(u.Disabled, u"false"_s);
  EXPECT_EQ(u.StartDatetime, bs2::zeroDateTime());
  EXPECT_EQ(u.ExpiryDatetime, bs2::zeroDateTime());
  EXPECT_FALSE(u.Expired);
  EXPECT_TRUE(u.Name().isEmpty());
  EXPECT_EQ(u.UserGroup, TIdName{});
  EXPECT_TRUE(u.CampsAfegits.empty());
  EXPECT_TRUE(u.Cards.empty());
}

TEST(User, NameIsCutTo48CharactersOnEveryAssignment) {
  TUser u;
  const QString sixty = QString(60, u'x');
  u.SetName(sixty);
  EXPECT_EQ(u.Name(), QString(48, u'x'));
  EXPECT_TRUE(u.NameCut());
  u.SetName(QString(48, u'y'));
  EXPECT_FALSE(u.NameCut()); // exactly the length kept: whole
  u.Load(jsonOf(R"({"name":"0123456789012345678901234567890123456789012345678901234567890"})"), false);
  EXPECT_EQ(u.Name(), u"012345678901234567890123456789012345678901234567"_s);
  EXPECT_TRUE(u.NameCut());
  u.SetName(u"short"_s);
  EXPECT_EQ(u.Name(), u"short"_s);
  EXPECT_FALSE(u.NameCut());
  // A character outside the basic plane at the cut is dropped whole, not split.
  u.SetName(QString(47, u'a') + u"\U0001F600tail"_s);
  EXPECT_EQ(u.Name(), QString(47, u'a'));
  EXPECT_TRUE(u.NameCut());
  u.SetName(QString(46, u'a') + u"\U0001F600tail"_s);
  EXPECT_EQ(u.Name(), QString(46, u'a') + u"\U0001F600"_s);
}

TEST(User, LoadFillsEveryScalarMember) {
  TUser u;
  u.Load(jsonOf(R"({"user_id":"7","name":"Ann Lee","disabled":"true","card_count":"1","qr_count":2,
    "mobile_count":"3","face_count":"4","visual_face_count":"5","fingerprint_template_count":"6",
    "last_modified":"1614834367","email":"ann@example.com","phone":"+34 600","password_exists":"false",
    "photo_exists":"true","photo":"QUJD","pin_exists":"true","start_datetime":"2021-03-04T05:06:07.00Z",
    "expiry_datetime":"1614834367000","expired":"False","user_title":"Dr","department":"R&D",
    "user_group_id":{"id":"1","name":"All Users","extra":true},"unknown":[1,2]})"),
         true);
  EXPECT_EQ(u.UserId, u"7"_s);
  EXPECT_EQ(u.Name(), u"Ann Lee"_s);
  EXPECT_EQ(u.Disabled, u"true"_s);
  EXPECT_EQ(u.CardCount, 1);
  EXPECT_EQ(u.QrCount, 2);
  EXPECT_EQ(u.MobileCount, 3);
  EXPECT_EQ(u.FaceCount, 4);
  EXPECT_EQ(u.VisualFaceCount, 5);
  EXPECT_EQ(u.FingerprintTemplateCount, 6);
  EXPECT_EQ(u.LastModified, 1614834367);
  EXPECT_EQ(u.Email, u"ann@example.com"_s);
  EXPECT_EQ(u.PhoneNumber, u"+34 600"_s);
  EXPECT_EQ(u.PasswordExist, u"false"_s);
  EXPECT_EQ(u.PhotoExist, u"true"_s);
  EXPECT_EQ(u.Photo, u"QUJD"_s);
  EXPECT_EQ(u.PinExist, u"true"_s);
  QDateTime moment(QDate(2021, 3, 4), QTime(5, 6, 7), Qt::UTC);
  EXPECT_EQ(u.StartDatetime, moment);
  EXPECT_EQ(u.ExpiryDatetime, moment); // the millisecond count of the same moment
  EXPECT_FALSE(u.Expired);
  EXPECT_EQ(u.UserTitle, u"Dr"_s);
  EXPECT_EQ(u.Department, u"R&D"_s);
  EXPECT_EQ(u.UserGroup, (TIdName{QString(), u"1"_s, u"All Users"_s}));
}

TEST(User, AbsentMembersKeepValuesExceptTheThreeCounts) {
  TUser u;
  u.Email = u"kept@example.com"_s;
  u.FaceCount = 9;
  u.CardCount = 4;
  u.QrCount = 5;
  u.MobileCount = 6;
  u.Load(jsonOf(R"({"user_id":"1"})"), false);
  EXPECT_EQ(u.Disabled, u"false"_s);
  EXPECT_EQ(u.Email, u"kept@example.com"_s);
  EXPECT_EQ(u.FaceCount, 9);
  EXPECT_EQ(u.CardCount, 0);
  EXPECT_EQ(u.QrCount, 0);
  EXPECT_EQ(u.MobileCount, 0);
}

TEST(User, RepeatedMembersAreTakenInOrder) {
  TUser u;
  u.Load(
      jsonOf(R"({"name":"First","name":"Second","user_group_id":{"id":"1"},"user_group_id":{"name":"G"}})"),
      false);
  EXPECT_EQ(u.Name(), u"Second"_s);
  EXPECT_EQ(u.UserGroup, (TIdName{QString(), u"1"_s, u"G"_s}));
}

TEST(User, PhotoOnlyWhenAskedFor) {
  TUser u;
  u.Photo = u"previous"_s;
  json::Value row = jsonOf(R"({"photo":"AAAA"})");
  u.Load(row, false);
  EXPECT_EQ(u.Photo, u"previous"_s);
  u.Load(row, true);
  EXPECT_EQ(u.Photo, u"AAAA"_s);
}

TEST(User, PhotoAsBytesKeepsTheServersTextAndLeavesPhotoAlone) {
  struct Case {
    const char *what;
    const char *json;
    QByteArray bytes; // PhotoBase64 after the load
  } cases[] = {
      {"present", R"({"photo":"QUJD"})", "QUJD"},
      {"absent: the previous bytes stay", R"({"user_id":"1"})", "previous"},
      {"not base64: kept as sent, the reader refuses it", R"({"photo":"not base64 \u00e9!"})",
       "not base64 \xc3\xa9!"},
      {"empty", R"({"photo":""})", ""},
      {"not a string: its text, as Photo would hold it", R"({"photo":null})", "null"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TUser u;
    u.Photo = u"text"_s;
    u.PhotoBase64 = "previous";
    const json::Value row = jsonOf(c.json);
    u.Load(row, TUser::PhotoAs::Bytes);
    EXPECT_EQ(u.PhotoBase64, c.bytes);
    EXPECT_EQ(u.Photo, u"text"_s);
    // The text load gives the same characters.
    TUser asText;
    asText.Load(row, TUser::PhotoAs::Text);
    if (row.has("photo")) {
      EXPECT_EQ(asText.Photo.toUtf8(), c.bytes);
    }
    EXPECT_TRUE(asText.PhotoBase64.isEmpty());
  }
}

TEST(User, ExpiredFollowsTheBooleanRule) {
  struct Case {
    const char *json;
    std::optional<bool> expired; // nullopt: the load fails
  } cases[] = {{R"("True")", true},   {"1", true},      {R"("2.5")", true},        {R"("0")", false},
               {R"("FALSE")", false}, {"false", false}, {R"("yes")", std::nullopt}};
  for (const Case &c : cases) {
    TUser u;
    u.Expired = !c.expired.value_or(true);
    std::optional<QString> error =
        errorOf([&] { u.Load(jsonOf(std::string(R"({"expired":)") + c.json + "}"), false); });
    if (c.expired) {
      EXPECT_EQ(error, std::nullopt) << c.json;
      EXPECT_EQ(u.Expired, *c.expired) << c.json;
    } else {
      EXPECT_EQ(error, u"'yes' is not a valid boolean value"_s);
    }
  }
}

// The members before the failing one are kept, the ones after it are not read.
TEST(User, FailedLoadKeepsWhatCameBefore) {
  struct Case {
    const char *failing;
    QString message;
  } cases[] = {
      {R"("card_count":null)", u"'null' is not a valid integer value"_s},
      {R"("face_count":"")", u"'' is not a valid integer value"_s},
      {R"("last_modified":"12x")", u"'12x' is not a valid integer value"_s},
      {R"("start_datetime":"yesterday")", u"'yesterday' is not a valid integer value"_s},
      {R"("expiry_datetime":"2021-13-01T00:00:00Z")",
       u"'2021-13-01T00:00:00Z' is not a valid integer value"_s},
      {R"("cards":[{"id":"1","status":"on"}])", u"'on' is not a valid integer value"_s},
  };
  for (const Case &c : cases) {
    TUser u;
    u.Department = u"before"_s;
    std::string text =
        std::string(R"({"user_id":"7","name":"Ann",)") + c.failing + R"(,"department":"after"})";
    EXPECT_EQ(errorOf([&] { u.Load(jsonOf(text), false); }), c.message) << c.failing;
    EXPECT_EQ(u.UserId, u"7"_s);
    EXPECT_EQ(u.Name(), u"Ann"_s);
    EXPECT_EQ(u.Department, u"before"_s);
    EXPECT_TRUE(u.Cards.empty());
  }
}

TEST(User, CustomFieldsNeedAFieldName) {
  TUser u;
  u.Load(jsonOf(R"({"user_custom_fields":[
      {"item":"Blue","custom_field":{"id":"3","name":"Colour"}},
      {"custom_field":{"name":"Size"},"item":"L"},
      {"item":"orphan","custom_field":{"id":"9"}},
      {"item":"none"}]})"),
         false);
  ASSERT_EQ(u.CampsAfegits.size(), 2u);
  EXPECT_EQ(u.CampsAfegits[0], (TIdName{u"3"_s, u"Colour"_s, u"Blue"_s}));
  EXPECT_EQ(u.CampsAfegits[1], (TIdName{QString(), u"Size"_s, u"L"_s}));
}

TEST(User, CustomFieldHelpers) {
  TUser u;
  EXPECT_FALSE(u.ExistsCusomUserField(TIdName{u"3"_s, QString(), u"Blue"_s}));
  EXPECT_EQ(u.FindCustomUserFieldItem(u"3"_s), QString());
  u.AddCusomUserField(u"Colour"_s, u"3"_s, u"Red"_s);
  u.AddCusomUserField(u"Colour"_s, u"3"_s, u"Blue"_s);
  u.AddCusomUserField(u"Size"_s, u"4"_s, u"L"_s);
  EXPECT_EQ(u.CampsAfegits[0], (TIdName{u"3"_s, u"Colour"_s, u"Red"_s}));
  EXPECT_TRUE(u.ExistsCusomUserField(TIdName{u"3"_s, u"ignored"_s, u"Red"_s}));
  // Only the first entry with that IdId counts.
  EXPECT_FALSE(u.ExistsCusomUserField(TIdName{u"3"_s, QString(), u"Blue"_s}));
  EXPECT_FALSE(u.ExistsCusomUserField(TIdName{u"4"_s, QString(), u"l"_s}));
  EXPECT_EQ(u.FindCustomUserFieldItem(u"3"_s), u"Red"_s);
  EXPECT_EQ(u.FindCustomUserFieldItem(u"4"_s), u"L"_s);
  EXPECT_EQ(u.FindCustomUserFieldItem(u"5"_s), QString());
}

TEST(User, CardsWithTheirTypes) {
  TUser u;
  u.Load(jsonOf(R"({"cards":[
      {"id":"11","card_id":"123","display_card_id":"1-23","status":"2","is_blocked":"true","is_assigned":"True",
       "mobile_card":true,"card_type":{"id":"4","name":"CSN Mobile","type":"1"}},
      {"card_id":"no id"},
      {"id":"12","card_type":{"id":"x","name":"Odd","type":"y"}},
      {"id":"13","card_type":{"id":"300","type":"-1"}},
      {"id":"14","card_type":{"id":"9","type":"255"}}]})"),
         false);
  ASSERT_EQ(u.Cards.size(), 4u);
  const TCard &first = u.Cards[0];
  EXPECT_EQ(first.Id, u"11"_s);
  EXPECT_EQ(first.CardId, u"123"_s);
  EXPECT_EQ(first.DisplayCardId, u"1-23"_s);
  EXPECT_EQ(first.Status, 2);
  EXPECT_TRUE(first.IsBlocked);
  EXPECT_FALSE(first.IsAssigned); // only the exact text "true"
  EXPECT_TRUE(first.MobileCard);
  EXPECT_EQ(first.TypeId, TCard_Id::CardId_CSN_MOBILE);
  EXPECT_EQ(first.TypeName, u"CSN Mobile"_s);
  EXPECT_EQ(first.TypeType, 1);
  EXPECT_TRUE(first.UserId.isEmpty());
  // Card type codes that do not read as one-byte integers keep the defaults.
  EXPECT_EQ(u.Cards[1].TypeId, TCard_Id::CardId_CSN);
  EXPECT_EQ(u.Cards[1].TypeName, u"Odd"_s);
  EXPECT_EQ(u.Cards[1].TypeType, 0);
  EXPECT_EQ(u.Cards[2].TypeId, TCard_Id::CardId_CSN);
  EXPECT_EQ(u.Cards[2].TypeType, 0);
  // A type the enumeration does not name is kept as its number.
  EXPECT_EQ(static_cast<int>(u.Cards[3].TypeId), 9);
  EXPECT_EQ(u.Cards[3].TypeType, 255);
}

TEST(User, LoadingTwiceAppendsCardsAndFields) {
  TUser u;
  json::Value row =
      jsonOf(R"({"cards":[{"id":"1"}],"user_custom_fields":[{"item":"a","custom_field":{"name":"F"}}]})");
  u.Load(row, false);
  u.Load(row, false);
  EXPECT_EQ(u.Cards.size(), 2u);
  EXPECT_EQ(u.CampsAfegits.size(), 2u);
}

TEST(Users, FindGivesTheFirstIndex) {
  TUsers list;
  EXPECT_EQ(list.Find(u"1"_s), -1);
  for (const char *id : {"1", "2", "1"}) {
    list.user.emplace_back();
    list.user.back().UserId = QString::fromLatin1(id);
  }
  EXPECT_EQ(list.Find(u"1"_s), 0);
  EXPECT_EQ(list.Find(u"2"_s), 1);
  EXPECT_EQ(list.Find(u"3"_s), -1);
  EXPECT_EQ(list.total, 0);
}

// The API client appends a default record and loads it in place; a failure leaves it partly filled.
TEST(Users, RecordLoadedInPlaceStaysPartlyFilled) {
  TUsers list;
  list.user.emplace_back();
  EXPECT_TRUE(errorOf([&] { list.user.back().Load(jsonOf(R"({"user_id":"5","qr_count":"x"})"), false); }));
  ASSERT_EQ(list.user.size(), 1u);
  EXPECT_EQ(list.user[0].UserId, u"5"_s);
}

} // namespace
