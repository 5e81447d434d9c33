// The punches the operator did not see, kept by outage: dated, the next outage apart from the
// last, the late ones apart from both, and the newest rows kept.
#include "app/viewercore/MissedPunchLog.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

MissedPunch row(const QString &person, const QString &time,
                MissedPunch::Kind kind = MissedPunch::Kind::Missed) {
  MissedPunch punch;
  punch.person = person;
  punch.device = u"Gate"_s;
  punch.time = time;
  punch.kind = kind;
  return punch;
}

QDateTime at(int day, int hour, int minute, int second = 0) {
  return QDateTime(QDate(2026, 12, day), QTime(hour, minute, second));
}

} // namespace

TEST(MissedPunchLog, EachOutageIsDatedAndTheNextOneStartsItsOwnList) {
  MissedPunchLog log;
  EXPECT_TRUE(log.tooltipText().isEmpty());
  EXPECT_EQ(log.listLines(), QStringList{u"No punches were missed"_s});

  // The first outage, searched device by device: the parts join one dated list in time order.
  log.addOutage(at(20, 9, 0), at(20, 9, 5, 10), {row(u"B"_s, u"2026-12-20 09:03:00"_s)}, false, 0);
  log.addOutage(at(20, 9, 0), at(20, 9, 5, 10), {row(u"A"_s, u"2026-12-20 09:01:00"_s)}, false, 1);
  ASSERT_EQ(log.outages().size(), 1u);
  EXPECT_EQ(log.tooltipText(), u"Link down from 2026-12-20 09:00:00 to 09:05:10: 2 punches\n"
                               u"2026-12-20 09:01:00  A  Gate\n"
                               u"2026-12-20 09:03:00  B  Gate\n"
                               u"1 event could not be read"_s);

  // The next outage: the tooltip speaks of it alone, the first stays in the list.
  log.addOutage(at(20, 23, 50), at(21, 0, 10), {row(u"C"_s, u"2026-12-20 23:55:00"_s)}, true, 0);
  ASSERT_EQ(log.outages().size(), 2u);
  EXPECT_EQ(log.tooltipText(), u"Link down from 2026-12-20 23:50:00 to 2026-12-21 00:10:00: 1 punch\n"
                               u"2026-12-20 23:55:00  C  Gate\n"
                               u"The server's log held more punches than the list takes.\n"
                               u"1 earlier outage in the list (click)"_s);
  EXPECT_EQ(log.listLines(),
            (QStringList{u"Link down from 2026-12-20 23:50:00 to 2026-12-21 00:10:00: 1 punch"_s,
                         u"2026-12-20 23:55:00  C  Gate"_s,
                         u"The server's log held more punches than the list takes."_s,
                         u"Link down from 2026-12-20 09:00:00 to 09:05:10: 2 punches"_s,
                         u"2026-12-20 09:01:00  A  Gate"_s, u"2026-12-20 09:03:00  B  Gate"_s,
                         u"1 event could not be read"_s}));

  // A part of the first outage that was tried again and answered last goes to the first outage.
  log.addOutage(at(20, 9, 0), at(20, 9, 5, 10), {row(u"D"_s, u"2026-12-20 09:04:00"_s)}, false, 0);
  EXPECT_EQ(log.outages().front().punches.size(), 3u);
  EXPECT_EQ(log.outages().back().punches.size(), 1u);
}

TEST(MissedPunchLog, AnOutageWithoutPunchesSaysSoAndLatePunchesStandApart) {
  MissedPunchLog log;
  log.addOutage(at(20, 9, 0), at(20, 9, 1), {}, false, 0);
  EXPECT_EQ(log.tooltipText(), u"Link down from 2026-12-20 09:00:00 to 09:01:00: no punch missed"_s);
  log.addLate({row(u"E"_s, u"2026-12-20 10:00:00"_s, MissedPunch::Kind::Late)});
  EXPECT_EQ(log.tooltipText(), u"Link down from 2026-12-20 09:00:00 to 09:01:00: no punch missed\n\n"
                               u"Punches too late to show: 1\n"
                               u"2026-12-20 10:00:00  E  Gate  (late)"_s);
  EXPECT_EQ(log.listLines().last(), u"2026-12-20 10:00:00  E  Gate  (late)"_s);
  EXPECT_EQ(log.allRows().size(), 1u);
}

TEST(MissedPunchLog, TheTooltipNamesTheNewestRowsAndTheLogKeepsTheNewestRows) {
  MissedPunchLog log;
  std::vector<MissedPunch> many;
  for (int i = 0; i < 25; ++i)
    many.push_back(row(u"P%1"_s.arg(i), u"2026-12-20 08:%1:00"_s.arg(i, 2, 10, QLatin1Char('0'))));
  log.addOutage(at(20, 8, 0), at(20, 9, 0), many, false, 0);
  const QStringList tooltip = log.tooltipText().split(u'\n');
  ASSERT_EQ(tooltip.size(), 1 + 10 + 1);
  EXPECT_EQ(tooltip[1], u"2026-12-20 08:15:00  P15  Gate"_s);
  EXPECT_EQ(tooltip.last(), u"... (click for all)"_s);
  EXPECT_EQ(log.listLines().size(), 1 + 25);

  // Past the bound the oldest rows go, the oldest outage's first; the headings stay.
  std::vector<MissedPunch> flood(MissedPunchLog::maxRows, row(u"F"_s, u"2026-12-20 10:00:00"_s));
  log.addOutage(at(20, 9, 30), at(20, 10, 30), flood, false, 0);
  EXPECT_EQ(log.allRows().size(), MissedPunchLog::maxRows);
  ASSERT_EQ(log.outages().size(), 2u);
  EXPECT_TRUE(log.outages().front().punches.empty());
  EXPECT_EQ(log.listLines()[1 + MissedPunchLog::maxRows],
            u"Link down from 2026-12-20 08:00:00 to 09:00:00: no punch missed"_s);
}
