// A punch read once from the feed's message or the log's row, its identity, and the order and
// lateness rules that decide whether it is shown.
#include "app/viewercore/Punch.h"
#include "app/viewercore/PunchLedger.h"
#include "app/viewercore/PunchSequencer.h"
#include "app/viewercore/ServerClock.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using viewercore::PunchSequencer;

namespace {

Punch punchOf(const char *event) { return punchFromEvent(json::Value::parse(QByteArrayView(event))); }

QDateTime utc(int hour, int minute, int second, int ms = 0) {
  return QDateTime(QDate(2026, 12, 20), QTime(hour, minute, second, ms), Qt::UTC);
}

} // namespace

TEST(PunchTest, ReadsTheMembersOnceAndPrefersTheServersTime) {
  const Punch punch = punchOf(R"({"id": "0042", "datetime": "2026-12-20T08:00:00.00Z",
      "server_datetime": "2026-12-20T08:00:03.50Z", "user_id": {"user_id": "7", "name": "Anna Puig"},
      "device_id": {"id": "101", "name": "Gate"},
      "event_type_id": {"code": "4867", "name": "Identify", "description": "1:N"}})");
  EXPECT_TRUE(punch.hasOrigin());
  EXPECT_EQ(punch.code, u"4867"_s);
  EXPECT_EQ(punch.typeName, u"Identify"_s);
  EXPECT_EQ(punch.typeDescription, u"1:N"_s);
  EXPECT_EQ(punch.deviceId, u"101"_s);
  EXPECT_EQ(punch.deviceName, u"Gate"_s);
  EXPECT_EQ(punch.userId, u"7"_s);
  EXPECT_EQ(punch.userName, u"Anna Puig"_s);
  EXPECT_EQ(punch.time, utc(8, 0, 3, 500)); // when the server had it
}

TEST(PunchTest, ItsTimeComesFromWhatTheEventHas) {
  const struct {
    const char *what;
    const char *event;
    QDateTime time;
  } cases[] = {
      {"the device's time alone", R"({"datetime": "2026-12-20T08:00:00.00Z"})", utc(8, 0, 0)},
      {"milliseconds since 1970", R"({"server_datetime": "1797753600000"})",
       QDateTime::fromMSecsSinceEpoch(1797753600000, Qt::UTC)},
      {"with an offset", R"({"datetime": "2026-12-20T09:00:00+01:00"})", utc(8, 0, 0)},
      {"none that reads", R"({"datetime": "soon"})", QDateTime()},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(punchOf(c.event).time, c.time);
  }
}

TEST(PunchTest, TheFeedsEventAndTheLogsRowHaveOneKey) {
  const Punch fed = punchOf(R"({"id": "0042", "datetime": "2026-12-20T08:00:00.00Z",
                                "device_id": {"id": "101"}, "event_type_id": {"code": "4867"}})");
  EXPECT_EQ(fed.key, punchKey(u"42"_s, utc(8, 0, 0), u"101"_s, QString(), QString()));
  // Log ids restart each month: the same id another day is another punch.
  EXPECT_NE(fed.key, punchKey(u"42"_s, utc(8, 0, 0).addMonths(1), u"101"_s, QString(), QString()));
  // Without an id the moment, device, person and type tell it; without a time nothing does.
  const Punch noId = punchOf(R"({"datetime": "2026-12-20T08:00:00.00Z", "device_id": {"id": "101"},
                                 "user_id": {"user_id": "7"}, "event_type_id": {"code": "4867"}})");
  EXPECT_FALSE(noId.key.isEmpty());
  EXPECT_NE(noId.key, punchOf(R"({"datetime": "2026-12-20T08:00:00.00Z", "device_id": {"id": "102"},
                                  "user_id": {"user_id": "7"}, "event_type_id": {"code": "4867"}})")
                          .key);
  EXPECT_TRUE(punchOf(R"({"device_id": {"id": "101"}})").key.isEmpty());
}

TEST(PunchTest, ThePersonIsWrittenOneWay) {
  EXPECT_EQ(personLine(u"Anna Puig"_s, u"7"_s), u"Anna Puig (Id. 7)"_s);
  EXPECT_EQ(personLine(QString(), u"7"_s), u"(Id. 7)"_s);
}

TEST(PunchLedgerTest, APunchIsClaimedOnceAndTheOldestKeysGoFirst) {
  viewercore::PunchLedger ledger(3);
  EXPECT_TRUE(ledger.claim(u"a"_s));
  EXPECT_FALSE(ledger.claim(u"a"_s));
  EXPECT_TRUE(ledger.claim(QString())); // nothing tells such an event apart: never held back
  EXPECT_TRUE(ledger.claim(QString()));
  EXPECT_TRUE(ledger.claim(u"b"_s));
  EXPECT_TRUE(ledger.claim(u"c"_s));
  EXPECT_TRUE(ledger.claim(u"d"_s)); // "a" makes room
  EXPECT_FALSE(ledger.contains(u"a"_s));
  EXPECT_TRUE(ledger.contains(u"d"_s));
  EXPECT_EQ(ledger.size(), 3u);
}

TEST(ServerClockTest, ReadingsNarrowTheOffsetDownToAboutASecond) {
  viewercore::ServerClock clock;
  const QDateTime local = utc(8, 0, 0);
  EXPECT_FALSE(clock.offsetMs());
  EXPECT_EQ(clock.serverTime(local), local); // nothing known yet: this computer's clock

  // The server runs 3600.4 s ahead; its Date headers have whole seconds.
  const qint64 ahead = 3600400;
  for (int i = 0; i < 8; ++i) {
    const QDateTime at = local.addMSecs(i * 137);
    const QDateTime server = at.addMSecs(ahead);
    clock.add(server.addMSecs(-server.time().msec()), at);
  }
  ASSERT_TRUE(clock.offsetMs());
  EXPECT_LE(std::abs(*clock.offsetMs() - ahead), 1000);
  EXPECT_LE(std::abs(clock.serverTime(local).msecsTo(local.addMSecs(ahead))), 1000);

  // Set back by an hour: the old readings no longer hold, the newest decides.
  clock.add(local.addSecs(60), local.addSecs(60));
  EXPECT_LE(std::abs(*clock.offsetMs()), 2000);
  clock.reset();
  EXPECT_FALSE(clock.offsetMs());
}

TEST(PunchSequencerTest, PunchesLeaveInTheOrderTheyCameWhateverOrderTheyAreSettledIn) {
  PunchSequencer<QString> sequence;
  const auto now = std::chrono::steady_clock::now();
  const auto first = sequence.add(Punch{}, now + 10s);
  const auto second = sequence.add(Punch{}, now + 10s);
  const auto third = sequence.add(Punch{}, now + 10s);
  sequence.settle(third, u"third"_s, false);
  sequence.settle(second, u"second"_s, false);
  EXPECT_TRUE(sequence.release(now).empty()); // the first still on its way
  EXPECT_EQ(sequence.nextDeadline(), now + 10s);
  sequence.settle(first, u"first"_s, false);
  const auto out = sequence.release(now);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].result, u"first"_s);
  EXPECT_EQ(out[1].result, u"second"_s);
  EXPECT_EQ(out[2].result, u"third"_s);
  EXPECT_FALSE(out[0].late);
  EXPECT_TRUE(sequence.empty());
}

TEST(PunchSequencerTest, AStuckPunchIsLateAtItsDeadlineAndNoLongerHoldsTheRest) {
  PunchSequencer<QString> sequence;
  const auto now = std::chrono::steady_clock::now();
  const auto stuck = sequence.add(Punch{}, now + 2s);
  const auto next = sequence.add(Punch{}, now + 5s);
  const auto timedOut = sequence.add(Punch{}, now + 5s);
  sequence.settle(next, u"next"_s, false);
  sequence.settle(timedOut, QString(), true); // its fetch gave up: late whatever the time
  EXPECT_TRUE(sequence.release(now + 1s).empty());

  const auto out = sequence.release(now + 3s);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].ticket, stuck);
  EXPECT_TRUE(out[0].late);
  EXPECT_FALSE(out[0].result);
  EXPECT_EQ(out[1].result, u"next"_s);
  EXPECT_FALSE(out[1].late);
  EXPECT_TRUE(out[2].late);
  // Its answer comes after all: nothing is handed on twice.
  EXPECT_FALSE(sequence.waiting(stuck));
  sequence.settle(stuck, u"too late"_s, false);
  EXPECT_TRUE(sequence.release(now + 4s).empty());
}

TEST(PunchSequencerTest, APunchSettledAfterItsDeadlineIsLate) {
  PunchSequencer<QString> sequence;
  const auto now = std::chrono::steady_clock::now();
  const auto ticket = sequence.add(Punch{}, now + 1s);
  sequence.settle(ticket, u"person"_s, false);
  const auto out = sequence.release(now + 2s);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_TRUE(out[0].late);
}

TEST(PunchSequencerTest, TheDeadlineCountsFromWhenThePunchHappenedOnTheServersClock) {
  const auto now = std::chrono::steady_clock::now();
  Punch punch;
  punch.time = utc(8, 0, 0);
  const struct {
    const char *what;
    std::optional<QDateTime> serverNow;
    QDateTime time;
    std::chrono::milliseconds left;
  } cases[] = {
      {"just happened", utc(8, 0, 0), utc(8, 0, 0), 10000ms},
      {"happened 4 s ago", utc(8, 0, 4), utc(8, 0, 0), 6000ms},
      {"held up 16 s on the way", utc(8, 0, 16), utc(8, 0, 0), -6000ms},
      {"stamped ahead of the server's clock", utc(8, 0, 0), utc(8, 0, 30), 10000ms},
      {"no estimate of the server's clock: from its arrival", std::nullopt, utc(7, 0, 0), 10000ms},
      {"no time of its own", utc(8, 0, 0), QDateTime(), 10000ms},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    punch.time = c.time;
    EXPECT_EQ(viewercore::showDeadline(punch, c.serverNow, now), now + c.left);
  }
  EXPECT_EQ(viewercore::showDeadline(punch, std::nullopt, now, 1500ms), now + 1500ms);
}
