// The recent strip's entries without a window: newest first by their own time, at most N, what a
// click shows, and the marks of missed, late and alarm entries.
#include "app/viewercore/RecentPunches.h"
#include "app/viewercore/Alarm.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QDateTime kBase(QDate(2026, 3, 4), QTime(5, 0, 0));

QString timeText(int minute) { return kBase.addSecs(60 * minute).toString(u"yyyy-MM-dd HH:mm:ss"_s); }

RecentPunch shown(const QString &name, int minute) {
  ViewerDisplay display; // as the feed builds it for the punch's own time
  display.nameLine = name + u" (Id. 1)"_s;
  display.groupAndTimeLine = u"Staff / "_s + timeText(minute);
  display.deviceLine = u"Main Entrance"_s;
  display.startsReset = true;
  QImage photo(4, 4, QImage::Format_RGB32);
  photo.fill(Qt::blue);
  return recentShown(display, photo, name, u"Main Entrance"_s, timeText(minute), kBase.addSecs(60 * minute),
                     u"key-"_s + name);
}

QStringList names(const RecentPunches &recent) {
  QStringList out;
  for (const RecentPunch &p : recent.entries())
    out << p.name;
  return out;
}

MissedPunch listed(const QString &person, int minute, MissedPunch::Kind kind) {
  MissedPunch row;
  row.person = person;
  row.device = u"Side Door"_s;
  row.time = timeText(minute);
  row.kind = kind;
  row.key = u"listed-"_s + person;
  return row;
}

} // namespace

TEST(RecentPunches, KeepsTheLastNNewestFirstByTheirOwnTime) {
  RecentPunches recent; // 5 by default
  EXPECT_EQ(recent.count(), 5);
  for (int i = 1; i <= 7; ++i)
    EXPECT_TRUE(recent.add(shown(u"P"_s + QString::number(i), i)));
  EXPECT_EQ(names(recent), (QStringList{u"P7"_s, u"P6"_s, u"P5"_s, u"P4"_s, u"P3"_s}));

  // Missed punches of an outage take their place by their own time (of two at the same moment the
  // one that came later first), and one older than all the strip keeps does not enter.
  EXPECT_TRUE(recent.add(recentListed(listed(u"M"_s, 4, MissedPunch::Kind::Missed))));
  EXPECT_EQ(names(recent), (QStringList{u"P7"_s, u"P6"_s, u"P5"_s, u"M"_s, u"P4"_s}));
  EXPECT_FALSE(recent.add(recentListed(listed(u"Old"_s, 0, MissedPunch::Kind::Missed))));
  EXPECT_FALSE(recent.add(shown(u"P7"_s, 9))) << "the same punch enters once";

  recent.setCount(2);
  EXPECT_EQ(names(recent), (QStringList{u"P7"_s, u"P6"_s}));
  recent.setCount(0);
  EXPECT_TRUE(recent.entries().empty());
  EXPECT_FALSE(recent.add(shown(u"P8"_s, 8))) << "0 hides the strip";
  recent.setCount(100);
  EXPECT_EQ(recent.count(), RecentPunches::kMaxCount);
}

TEST(RecentPunches, AClickShowsThePunchAgainMarkedAsEarlierWithItsOwnTime) {
  RecentPunches recent(3);
  recent.add(shown(u"Anna"_s, 1));
  recent.add(shown(u"Pere"_s, 2));
  const std::optional<ViewerDisplay> again = recent.again(1);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->nameLine, u"Anna (Id. 1)"_s);
  EXPECT_EQ(again->groupAndTimeLine, u"Staff / "_s + timeText(1) + u"  (earlier)"_s);
  EXPECT_EQ(again->deviceLine, u"Main Entrance"_s);
  EXPECT_TRUE(again->startsReset) << "shown again, it goes after the display time like any punch";
  EXPECT_FALSE(recent.entries()[1].photo.isNull()) << "the photo decoded for the punch";
  EXPECT_FALSE(recent.again(2));
}

TEST(RecentPunches, MissedLateAndAlarmEntriesAreMarked) {
  struct Case {
    const char *what;
    RecentPunch entry;
    RecentPunch::Mark mark;
    QString name, secondLine, deviceLine;
  };
  Alarm alarm;
  alarm.typeName = u"Door forced open"_s;
  alarm.device = u"Main Entrance"_s;
  alarm.time = timeText(3);
  alarm.at = kBase.addSecs(180);
  Alarm alarmWithPerson = alarm;
  alarmWithPerson.person = u"Anna (Id. 7)"_s;
  const Case cases[] = {
      {"missed", recentListed(listed(u"Anna (Id. 7)"_s, 1, MissedPunch::Kind::Missed)),
       RecentPunch::Mark::Missed, u"Anna (Id. 7)"_s, timeText(1) + u"  (missed)"_s, u"Side Door"_s},
      {"late", recentListed(listed(u"Pere (Id. 8)"_s, 2, MissedPunch::Kind::Late)), RecentPunch::Mark::Late,
       u"Pere (Id. 8)"_s, timeText(2) + u"  (late)"_s, u"Side Door"_s},
      {"an event without a person", recentListed(listed(QString(), 2, MissedPunch::Kind::Late)),
       RecentPunch::Mark::Late, u"-"_s, timeText(2) + u"  (late)"_s, u"Side Door"_s},
      {"alarm without a person", recentAlarm(alarm, {}), RecentPunch::Mark::Alarm, u"Door forced open"_s,
       timeText(3) + u"  (alarm, earlier)"_s, u"Main Entrance"_s},
      {"alarm with a person", recentAlarm(alarmWithPerson, {}), RecentPunch::Mark::Alarm, u"Anna (Id. 7)"_s,
       timeText(3) + u"  (alarm, earlier)"_s, u"Main Entrance"_s},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.entry.mark, c.mark);
    EXPECT_EQ(c.entry.name, c.name);
    EXPECT_EQ(c.entry.again.groupAndTimeLine, c.secondLine);
    EXPECT_EQ(c.entry.again.deviceLine, c.deviceLine);
    EXPECT_TRUE(c.entry.again.startsReset);
  }
  EXPECT_EQ(recentAlarm(alarmWithPerson, {}).again.nameLine, u"Door forced open: Anna (Id. 7)"_s);
}
