// What the viewer page shows for an event, without a window.
#include "app/viewercore/ViewerDisplay.h"

#include "app/viewercore/Punch.h"

#include "bs2records/BS2_API_CustomTypes.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

json::Value parsed(const char *text) { return json::Value::parse(QByteArrayView(text)); }
Punch punch(const char *event) { return punchFromEvent(parsed(event)); }

const QString kTime = u"2026-03-01 08:15:00"_s;

TUser userOf(const char *text) {
  TUser user;
  user.Load(parsed(text), true);
  return user;
}

struct PersonCase {
  const char *what;
  const char *event;
  const char *user;
  QString nameLine;
  QString groupLine;
  QString deviceLine;
  std::optional<QString> photo;
};

class PersonDisplay : public ::testing::TestWithParam<PersonCase> {};

TEST_P(PersonDisplay, ShowsTheFetchedUser) {
  const PersonCase &c = GetParam();
  const ViewerDisplay d = personDisplay(punch(c.event), userOf(c.user), kTime);
  EXPECT_EQ(d.nameLine, c.nameLine) << c.what;
  EXPECT_EQ(d.groupAndTimeLine, c.groupLine) << c.what;
  EXPECT_EQ(d.deviceLine, c.deviceLine) << c.what;
  EXPECT_EQ(d.photo, c.photo) << c.what;
  EXPECT_TRUE(d.startsReset) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PersonDisplay,
    ::testing::Values(
        PersonCase{"person with a photo", R"({"device_id":{"id":"101","name":"Main Entrance"}})",
                   R"({"user_id":"7","name":"Anna Puig","user_group_id":{"id":"1002","name":"Staff"},
                       "photo_exists":"true","photo":"QUJD"})",
                   u"Anna Puig (Id. 7)"_s, u"Staff / 2026-03-01 08:15:00"_s, u"Main Entrance"_s, u"QUJD"_s},
        PersonCase{"photo_exists false clears the photo", R"({"device_id":{"id":"101","name":"Gate"}})",
                   R"({"user_id":"9","name":"Marta Soler","photo_exists":"false","photo":"QUJD"})",
                   u"Marta Soler (Id. 9)"_s, u" / 2026-03-01 08:15:00"_s, u"Gate"_s, std::nullopt},
        PersonCase{"photo_exists absent: the photo is tried", R"({"device_id":{"id":"101"}})",
                   R"({"user_id":"8","name":"Jordi Vidal"})", u"Jordi Vidal (Id. 8)"_s,
                   u" / 2026-03-01 08:15:00"_s, QString(), QString()},
        PersonCase{"a user not found leaves an empty record", R"({"device_id":{"id":"101","name":"Gate"}})",
                   R"({})", u" (Id. )"_s, u" / 2026-03-01 08:15:00"_s, u"Gate"_s, QString()}));

struct FailedUserCase {
  const char *what;
  const char *event;
  QString nameLine;
  QString deviceLine;
};

class FailedUserDisplay : public ::testing::TestWithParam<FailedUserCase> {};

// The user could not be fetched: the screen still changes to this punch, from the event alone.
TEST_P(FailedUserDisplay, ShowsThePunchFromTheEvent) {
  const FailedUserCase &c = GetParam();
  const ViewerDisplay d = failedUserDisplay(punch(c.event), kTime);
  EXPECT_EQ(d.nameLine, c.nameLine) << c.what;
  EXPECT_EQ(d.groupAndTimeLine, kTime) << c.what;
  EXPECT_EQ(d.deviceLine, c.deviceLine) << c.what;
  EXPECT_FALSE(d.photo) << c.what;
  EXPECT_TRUE(d.startsReset) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedUserDisplay,
    ::testing::Values(
        FailedUserCase{
            "name and id from the event",
            R"({"user_id":{"user_id":"7","name":"Anna Puig"},"device_id":{"id":"101","name":"Gate"}})",
            u"Anna Puig (Id. 7)"_s, u"Gate"_s},
        FailedUserCase{"no name: the id alone",
                       R"({"user_id":{"user_id":"7"},"device_id":{"id":"101","name":"Gate"}})", u"(Id. 7)"_s,
                       u"Gate"_s},
        FailedUserCase{"an empty name: the id alone",
                       R"({"user_id":{"user_id":"42","name":""},"device_id":{"id":"101"}})", u"(Id. 42)"_s,
                       QString()},
        FailedUserCase{"a numeric id",
                       R"({"user_id":{"user_id":12,"name":"Pau"},"device_id":{"id":"1","name":"Lobby"}})",
                       u"Pau (Id. 12)"_s, u"Lobby"_s}));

struct EventCase {
  const char *what;
  const char *event;
  QString nameLine;
  QString groupLine;
  QString deviceLine;
};

class EventDisplay : public ::testing::TestWithParam<EventCase> {};

TEST_P(EventDisplay, ShowsTheEventType) {
  const EventCase &c = GetParam();
  const ViewerDisplay d = eventDisplay(punch(c.event), kTime);
  EXPECT_EQ(d.nameLine, c.nameLine) << c.what;
  EXPECT_EQ(d.groupAndTimeLine, c.groupLine) << c.what;
  EXPECT_EQ(d.deviceLine, c.deviceLine) << c.what;
  EXPECT_FALSE(d.photo) << c.what;
  EXPECT_FALSE(d.startsReset) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EventDisplay,
    ::testing::Values(
        EventCase{"type name, description and device",
                  R"({"event_type_id":{"code":"4867","name":"DOOR_OPEN","description":"Door opened"},
                      "device_id":{"id":"101","name":"Main Entrance"}})",
                  u"DOOR_OPEN"_s, u"Door opened / 2026-03-01 08:15:00"_s, u"Main Entrance"_s},
        EventCase{"no device name",
                  R"({"event_type_id":{"code":"4867","name":"DOOR_OPEN"},"device_id":{"id":"1"}})",
                  u"DOOR_OPEN"_s, QString(), u"UNKNOWN DEVICE"_s},
        EventCase{"nothing but the code and the device",
                  R"({"event_type_id":{"code":"4867"},"device_id":{"id":"1"}})", u"UNKNOWN EVENT"_s,
                  QString(), u"UNKNOWN DEVICE"_s}));

TEST(ViewerDisplayReset, PlaceholdersAndNoPhoto) {
  const ViewerDisplay d = resetDisplay();
  EXPECT_EQ(d.nameLine, u"---"_s);
  EXPECT_TRUE(d.groupAndTimeLine.isEmpty());
  EXPECT_TRUE(d.deviceLine.isEmpty());
  EXPECT_FALSE(d.photo);
  EXPECT_FALSE(d.startsReset);
}

// The record keeps 48 characters of a name: the page marks the cut and the tooltip holds the whole
// name when the event names it whole.
TEST(ViewerDisplayPerson, ACutNameShowsAnEllipsisAndTheWholeNameInItsTooltip) {
  const QString whole = u"Maria del Carme Puigdollers i Vilalta de Sant Esteve"_s; // 52 characters
  ASSERT_GT(whole.size(), TUser::kNameLength);
  const QString kept = whole.left(TUser::kNameLength);
  const QByteArray userJson = (u"{\"user_id\":\"7\",\"name\":\""_s + whole + u"\"}"_s).toUtf8();
  const TUser user = userOf(userJson.constData());
  ASSERT_TRUE(user.NameCut());

  const struct {
    const char *what;
    QString eventName;
    QString toolTip;
  } cases[] = {
      {"the event names the person whole", whole, whole + u" (Id. 7)"_s},
      {"the event names nobody", QString(),
       kept + u"\u2026 (the name is longer than the 48 characters kept)"_s},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    Punch p = punch(R"({"device_id":{"id":"101","name":"Gate"}})");
    p.userName = c.eventName;
    const ViewerDisplay d = personDisplay(p, user, kTime);
    EXPECT_EQ(d.nameLine, kept + u"\u2026 (Id. 7)"_s);
    EXPECT_EQ(d.nameToolTip, c.toolTip);
    EXPECT_TRUE(d.isPerson);
  }
  // A name that fits is shown as it is, without a tooltip.
  const ViewerDisplay whole48 = personDisplay(punch(R"({"device_id":{"id":"1"}})"),
                                              userOf(R"({"user_id":"8","name":"Jordi Vidal"})"), kTime);
  EXPECT_EQ(whole48.nameLine, u"Jordi Vidal (Id. 8)"_s);
  EXPECT_TRUE(whole48.nameToolTip.isEmpty());
  EXPECT_FALSE(eventDisplay(punch(R"({"device_id":{"id":"1"}})"), kTime).isPerson);
  EXPECT_TRUE(failedUserDisplay(punch(R"({"device_id":{"id":"1"}})"), kTime).isPerson);
}

TEST(ViewerDisplayPerson, OnlyAnEventWithAUserIdIsAPersons) {
  EXPECT_EQ(punch(R"({"user_id":{"user_id":"7","name":"Anna"}})").userId, u"7"_s);
  EXPECT_FALSE(punch(R"({"user_id":{"name":"Anna"}})").userId);
  EXPECT_FALSE(punch(R"({"device_id":{"id":"1"}})").userId);
  // An empty id names nobody: no request for "users/" is ever made from it.
  EXPECT_FALSE(punch(R"({"user_id":{"user_id":"","name":"Anna"}})").userId);
}

TEST(ViewerDisplayTime, FourDigitYearAnd24HourClock) {
  EXPECT_EQ(displayTimeText(QDateTime(QDate(2026, 3, 1), QTime(20, 5, 9))), u"2026-03-01 20:05:09"_s);
}

} // namespace
