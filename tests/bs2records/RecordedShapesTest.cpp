// Every record filled from replies written in the server's own shapes (tests/data/recorded): text
// scalars, two-digit fractions in dates, JPEG photos, "alertable", numbers in the group search.
#include "../data/recorded/RecordedReply.h"
#include "RecordTestSupport.h"
#include "bs2records/BS2_API2_CustomTypes.h"
#include "bs2records/BS2_API_CustomTypes.h"

using namespace Qt::StringLiterals;

namespace {

json::Value body(const char *name) { return json::Value::parse(QByteArrayView(recordedReply(name).body)); }

json::Value rowsOf(const json::Value &reply, std::string_view collection) {
  const std::optional<json::Value> rows = reply.path(std::string(collection) + ".rows");
  return rows ? *rows : json::Value();
}

QDateTime utc(int y, int mo, int d, int h, int mi, int s = 0) {
  return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

TEST(RecordedShapes, UserWithPhoto) {
  TUser user;
  user.Load(*body("user_with_photo").path("User"), true);
  EXPECT_EQ(user.UserId, u"2"_s);
  EXPECT_EQ(user.Name(), u"Anna Puig"_s);
  EXPECT_EQ(user.PhotoExist, u"true"_s);
  EXPECT_TRUE(user.Photo.startsWith(u"/9j/"_s)); // base64 JPEG
  EXPECT_EQ(user.UserGroup.Id, u"1002"_s);
  EXPECT_EQ(user.UserGroup.Name, u"Staff"_s);
  EXPECT_EQ(user.StartDatetime, utc(2001, 1, 1, 0, 0));
  EXPECT_EQ(user.ExpiryDatetime, utc(2030, 12, 31, 23, 59));
  EXPECT_FALSE(user.Expired);
  EXPECT_EQ(user.Disabled, u"false"_s);
  EXPECT_EQ(user.CardCount, 1);
  EXPECT_EQ(user.FingerprintTemplateCount, 2);
  EXPECT_EQ(user.VisualFaceCount, 1);
  EXPECT_EQ(user.LastModified, 61);
  EXPECT_EQ(user.PhoneNumber, u"+34 600 000 002"_s);
  ASSERT_EQ(user.Cards.size(), 1u);
  EXPECT_EQ(user.Cards[0].CardId, u"3021987"_s);
  EXPECT_TRUE(user.Cards[0].IsAssigned);
  EXPECT_EQ(user.Cards[0].TypeId, TCard_Id::CardId_CSN);
  EXPECT_EQ(user.FindCustomUserFieldItem(u"1"_s), u"B-0042"_s);
}

TEST(RecordedShapes, UserWithoutPhotoAndTheLoginUser) {
  TUser user;
  user.Load(*body("user_without_photo").path("User"), true);
  EXPECT_EQ(user.PhotoExist, u"false"_s);
  EXPECT_TRUE(user.Photo.isEmpty());
  EXPECT_EQ(user.PinExist, u"true"_s);
  EXPECT_EQ(user.StartDatetime, utc(2024, 1, 8, 0, 0));

  // The login reply's user object is a user object too, with a permission and no photo.
  TUser admin;
  admin.Load(*body("login").path("User"), true);
  EXPECT_EQ(admin.UserId, u"1"_s);
  EXPECT_EQ(admin.PasswordExist, u"true"_s);
  EXPECT_EQ(admin.ExpiryDatetime, utc(2030, 12, 31, 23, 59));
}

TEST(RecordedShapes, UserListRows) {
  TUsers users;
  for (const json::Value &row : rowsOf(body("user_list"), "UserCollection").elements()) {
    users.user.emplace_back();
    users.user.back().Load(row, false);
  }
  ASSERT_EQ(users.user.size(), 2u);
  EXPECT_EQ(users.Find(u"4"_s), 1);
  EXPECT_EQ(users.user[0].CardCount, 1);
  EXPECT_EQ(users.user[1].ExpiryDatetime, utc(2037, 12, 31, 23, 59));
}

TEST(RecordedShapes, DeviceListRows) {
  std::vector<TDevice> devices;
  for (const json::Value &row : rowsOf(body("device_list"), "DeviceCollection").elements()) {
    devices.emplace_back();
    devices.back().Load(row);
  }
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0].Id, u"541530001"_s);
  EXPECT_EQ(devices[0].Status, 1);
  EXPECT_EQ(devices[0].DeviceType.Name, u"BioStation 2"_s);
  EXPECT_EQ(devices[0].TnaMode, u"1"_s);
  ASSERT_EQ(devices[0].tnaKeys.size(), 2u);
  EXPECT_EQ(devices[0].tnaKeys[1].Name, u"Out"_s);
  EXPECT_TRUE(devices[0].Lan.startsWith(u"{\"enable_dhcp\":\"false\""_s));
  EXPECT_EQ(devices[1].Status, 0);
  EXPECT_TRUE(devices[1].tnaKeys.empty());
}

TEST(RecordedShapes, EventSearchRowsWithTwoDigitFractions) {
  std::vector<TMarcatge> events;
  for (const json::Value &row : rowsOf(body("event_search"), "EventCollection").elements()) {
    events.emplace_back();
    events.back().Load(row);
  }
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].Id, 1077);
  EXPECT_EQ(events[0].Datetime, u"2024-07-13T09:18:31.00Z"_s);
  EXPECT_EQ(events[0].DatetimeZone, u"2024-07-13T11:18:31.000+02:00"_s);
  EXPECT_EQ(events[0].User.Id, u"2"_s);
  EXPECT_EQ(events[0].UserGroup.Name, u"Staff"_s);
  EXPECT_EQ(events[0].TnaKey, 1);
  EXPECT_TRUE(events[0].HintBigger(u"20240713091830000541530001"_s));
  EXPECT_EQ(events[1].DatetimeBigger(events[0].Datetime), events[1].Datetime);
  EXPECT_TRUE(events[1].User.Id.isEmpty()); // a door event: no person
  EXPECT_EQ(events[1].TnaKey, 0);
}

TEST(RecordedShapes, EventTypeRowsSpellAlertable) {
  std::vector<TEventType> types;
  for (const json::Value &row : rowsOf(body("event_types"), "EventTypeCollection").elements()) {
    types.emplace_back();
    types.back().Load(row);
  }
  ASSERT_EQ(types.size(), 3u);
  EXPECT_EQ(types[0].Code, 4865);
  EXPECT_FALSE(types[0].Alterable);
  EXPECT_EQ(types[2].Code, 21504);
  EXPECT_TRUE(types[2].Alterable);
  EXPECT_TRUE(types[2].EnableAlert);
  EXPECT_EQ(types[2].Description, u"Door forced open"_s);
}

TEST(RecordedShapes, GroupSearchSendsNumbers) {
  const json::Value rows = rowsOf(body("user_groups_search"), "UserGroupCollection");
  ASSERT_TRUE(rows.at(1).path("id")->isNumber());
  std::vector<T2UserGroup> groups;
  TUserGroups named;
  for (const json::Value &row : rows.elements()) {
    groups.emplace_back();
    groups.back().Load(row);
    named.userGroup.emplace_back();
    named.userGroup.back().Load(row);
  }
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].ParentId, u"1"_s); // a top group is its own parent
  EXPECT_EQ(groups[2].Id, u"1005"_s);
  EXPECT_EQ(groups[2].Depth, 2);
  EXPECT_EQ(groups[2].ParentId, u"1002"_s);
  EXPECT_EQ(named.FindId(u"Night shift"_s), u"1005"_s);
}

} // namespace
