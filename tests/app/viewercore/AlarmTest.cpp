// Alarm events without a window: which events are alarms, and the frame's hold, replacement and
// acknowledgement.
#include "app/viewercore/Alarm.h"
#include "app/viewercore/PunchFilter.h"

#include <QHash>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

Punch eventOf(const QString &code, const QString &device, const QString &extra = {}) {
  const QString text = u"{\"event_type_id\":{\"code\":\""_s + code + u"\",\"name\":\"Door forced open\"},"_s +
                       u"\"device_id\":{\"id\":\""_s + device + u"\",\"name\":\"Main Entrance\"}"_s + extra +
                       u"}"_s;
  return punchFromEvent(json::Value::parse(QByteArrayView(text.toUtf8())));
}

// Device 101 selected, 102 unselected, 103 never stored.
std::optional<bool> selection(const QString &deviceId) {
  static const QHash<QString, bool> stored{{u"101"_s, true}, {u"102"_s, false}};
  if (const auto it = stored.constFind(deviceId); it != stored.cend())
    return *it;
  return std::nullopt;
}

Alarm alarmAt(const QString &key, int second) {
  Alarm alarm;
  alarm.typeName = u"Door forced open"_s;
  alarm.key = key;
  alarm.at = QDateTime(QDate(2026, 3, 4), QTime(5, 6, second), Qt::UTC);
  return alarm;
}

} // namespace

TEST(Alarm, OnlyAlarmCodesAtSelectedDevicesAreAlarmsAndWithoutAlarmCodesNothingChanges) {
  const QString punches = u"'4865','4867'"_s;
  struct Case {
    const char *what;
    QString code, device, alarmCodes;
    EventRole role;
  };
  const Case cases[] = {
      {"alarm code at a selected device", u"21504"_s, u"101"_s, u"'21504','6400'"_s, EventRole::Alarm},
      {"alarm code at an unselected device", u"21504"_s, u"102"_s, u"'21504'"_s, EventRole::Ignored},
      {"alarm code at a device never stored", u"21504"_s, u"103"_s, u"'21504'"_s, EventRole::Ignored},
      {"a code in both lists is an alarm", u"4865"_s, u"101"_s, u"'4865'"_s, EventRole::Alarm},
      {"a prefix of an alarm code is not one", u"2150"_s, u"101"_s, u"'21504'"_s, EventRole::Ignored},
      {"an accepted punch stays a punch", u"4867"_s, u"101"_s, u"'21504'"_s, EventRole::Punch},
      {"no alarm codes: a punch as before", u"4867"_s, u"101"_s, QString(), EventRole::Punch},
      {"no alarm codes: other codes ignored as before", u"21504"_s, u"101"_s, QString(), EventRole::Ignored},
      {"no alarm codes: unselected device as before", u"4867"_s, u"102"_s, QString(), EventRole::Ignored},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const Punch punch = eventOf(c.code, c.device);
    EXPECT_EQ(eventRole(punch, punches, c.alarmCodes, selection), c.role);
    if (c.alarmCodes.isEmpty()) {
      EXPECT_EQ(eventRole(punch, punches, c.alarmCodes, selection) == EventRole::Punch,
                isAcceptedPunch(punch, punches, selection));
    }
  }
}

TEST(Alarm, NamesTheTypeTheDeviceThePersonAndItsOwnTime) {
  const Punch withPerson =
      eventOf(u"6400"_s, u"101"_s,
              uR"(,"user_id":{"user_id":"7","name":"Anna"},"datetime":"2026-03-04T05:06:07.00Z")"_s);
  const Alarm fromEvent = alarmOf(withPerson, QString());
  EXPECT_EQ(fromEvent.typeName, u"Door forced open"_s);
  EXPECT_EQ(fromEvent.device, u"Main Entrance"_s);
  EXPECT_EQ(fromEvent.person, u"Anna (Id. 7)"_s);
  EXPECT_EQ(
      fromEvent.time,
      QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC).toLocalTime().toString(u"yyyy-MM-dd HH:mm:ss"_s));
  // The fetched person's line wins over the event's own name.
  EXPECT_EQ(alarmOf(withPerson, u"Anna Puig (Id. 7)"_s).person, u"Anna Puig (Id. 7)"_s);
  EXPECT_TRUE(alarmOf(eventOf(u"21504"_s, u"101"_s), QString()).person.isEmpty());
}

TEST(Alarm, IsHeldUntilAcknowledgedOrReplacedByANewerOne) {
  AlarmHold hold;
  EXPECT_FALSE(hold.held());
  ASSERT_TRUE(hold.offer(alarmAt(u"a"_s, 10)));
  EXPECT_EQ(hold.held()->key, u"a"_s);

  EXPECT_TRUE(hold.offer(alarmAt(u"b"_s, 20))) << "a newer alarm replaces it";
  EXPECT_EQ(hold.held()->key, u"b"_s);
  EXPECT_FALSE(hold.offer(alarmAt(u"old"_s, 15))) << "an older one that came late never hides it";
  EXPECT_EQ(hold.held()->key, u"b"_s);
  Alarm unknownTime = alarmAt(u"c"_s, 0);
  unknownTime.at = {};
  EXPECT_TRUE(hold.offer(unknownTime)) << "without a time, the one that came last";
  EXPECT_EQ(hold.held()->key, u"c"_s);

  hold.acknowledge();
  EXPECT_FALSE(hold.held());
  EXPECT_TRUE(hold.offer(alarmAt(u"old"_s, 1))) << "after the acknowledgement any alarm shows";
}
