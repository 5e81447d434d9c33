// The search for the punches missed during an outage and the rows it gives, without a server.
#include "app/viewercore/MissedPunches.h"

#include "bs2records/Marcatge.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

MissedPunch missed(const QString &person, const QString &device, const QString &time) {
  MissedPunch row;
  row.person = person;
  row.device = device;
  row.time = time;
  return row;
}

} // namespace

TEST(MissedPunches, TakesOnlyQuotedWholeCodesFromTheStoredText) {
  const struct {
    QString stored;
    QString codes;
  } cases[] = {
      {u"'4867','4097'"_s, u"4867,4097"_s},
      {u"'4865', '4867' ,'4865'"_s, u"4865,4867"_s}, // blanks between, a repeat once
      {u"'48a7','4867"_s, QString()},                // not a number, no closing quote
      {u"4867,4097"_s, QString()},                   // without quotes nothing is accepted
      {u"'1]},{\"x'"_s, QString()},                  // nothing that could change the body
      {QString(), QString()},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.stored.toStdString());
    EXPECT_EQ(acceptedCodesList(c.stored), c.codes);
  }
}

TEST(MissedPunches, SearchesTheOutageInUtcWithMilliseconds) {
  const QDateTime lost(QDate(2026, 12, 20), QTime(9, 15, 3, 250), Qt::OffsetFromUTC, 3600);
  const MissedPunchSearch search = missedPunchSearch(lost, lost.addSecs(70), {u"541530001"_s}, u"'4867'"_s);
  EXPECT_EQ(search.from, u"2026-12-20T08:15:03.250Z"_s);
  EXPECT_EQ(search.to, u"2026-12-20T08:16:13.250Z"_s);
  EXPECT_EQ(search.eventTypes, u"4867"_s);
  EXPECT_FALSE(search.isEmpty());

  // Nothing to ask: no accepted code, no device, or a window that is not one.
  EXPECT_TRUE(missedPunchSearch(lost, lost.addSecs(70), {u"1"_s}, QString()).isEmpty());
  EXPECT_TRUE(missedPunchSearch(lost, lost.addSecs(70), {}, u"'4867'"_s).isEmpty());
  EXPECT_TRUE(missedPunchSearch(lost, lost, {u"1"_s}, u"'4867'"_s).isEmpty());
}

TEST(MissedPunches, RowsNameThePersonAndDeviceOldestFirst) {
  auto row = [](QString datetime, QString userId, QString userName, QString deviceId, QString deviceName) {
    TMarcatge m;
    m.Datetime = datetime;
    m.User.Id = userId;
    m.User.Name = userName;
    m.Device.Id = deviceId;
    m.Device.Name = deviceName;
    return m;
  };
  const QString later = u"2026-12-20T08:20:00.00Z"_s, earlier = u"2026-12-20T08:10:00.00Z"_s;
  const std::vector<MissedPunch> rows = missedPunchRows({
      row(later, u"7"_s, u"Anna Puig"_s, u"541530001"_s, u"Main Entrance"_s),
      row(earlier, u"9"_s, QString(), u"541530002"_s, QString()),
      row(u"not a time"_s, QString(), QString(), u"3"_s, u"Gate"_s),
  });
  auto local = [](const QString &utc) {
    return QDateTime::fromString(utc, Qt::ISODateWithMs).toLocalTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
  };
  ASSERT_EQ(rows.size(), 3u);
  // An unreadable time sorts first and is shown as sent.
  EXPECT_EQ(rows[0], missed(QString(), u"Gate"_s, u"not a time"_s));
  EXPECT_EQ(rows[1], missed(u"(Id. 9)"_s, u"541530002"_s, local(earlier)));
  EXPECT_EQ(rows[2], missed(u"Anna Puig (Id. 7)"_s, u"Main Entrance"_s, local(later)));
}
