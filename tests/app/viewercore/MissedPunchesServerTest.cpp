// The missed-punch search against the simulator's event log.
#include "app/viewercore/MissedPunches.h"

#include "bs2-sim/Simulator.h"
#include "bs2api/BS2_API_Socket_D12.h"
#include "core/Exception.h"
#include "json/JsonValue.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class MissedPunchesServer : public ::testing::Test {
protected:
  void SetUp() override {
    sim.start();
    TResponse response;
    api.Login(response, sim.apiUrl(), sim.adminLogin(), sim.adminPassword(), QString());
  }
  // The person as the list writes it, from the simulator's own data.
  QString person(const QString &userId) {
    const std::optional<json::Value> name =
        json::Value::parse(QByteArrayView(sim.punchEventFor(userId, sim.deviceIds()[0])))
            .path("Event.user_id.name");
    EXPECT_TRUE(name) << "user " << userId.toStdString();
    return (name ? name->text() : QString()) + u" (Id. "_s + userId + u")"_s;
  }
  bs2sim::Simulator sim;
  TDM_BS2API api{nullptr};
};

} // namespace

// The built-in log: a punch every 20 minutes from 07:30 UTC on 2026-12-19 at the first three devices
// in turn, codes 4867, 4865, 4867, 6400 in turn, every sixth a device event (20480) without a person.
TEST_F(MissedPunchesServer, ListsTheAcceptedPunchesAtTheSelectedDevicesInTheWindow) {
  const QStringList devices = sim.deviceIds();
  const QStringList users = sim.userIds();
  ASSERT_GE(devices.size(), 3);
  const QDateTime lost(QDate(2026, 12, 19), QTime(7, 40), Qt::UTC);
  // 07:50 4865 at device 1, 08:10 at device 2 (not selected), 08:30 6400 (not accepted), 08:50 4867
  // at device 1, 09:10 a device event at device 2, 09:30 4867 at device 0; 09:50 is after the window.
  const MissedPunchSearch search =
      missedPunchSearch(lost, lost.addSecs(120 * 60), {devices[0], devices[1]}, u"'4867','4865'"_s);
  const std::vector<MissedPunch> rows = fetchMissedPunches(api, search);
  auto at = [](QTime utc) {
    return QDateTime(QDate(2026, 12, 19), utc, Qt::UTC).toLocalTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
  };
  ASSERT_EQ(rows.size(), 3u);
  // One search per device, merged oldest first.
  EXPECT_EQ(rows[0].person, person(users[1 % users.size()]));
  EXPECT_EQ(rows[0].time, at(QTime(7, 50)));
  EXPECT_EQ(rows[1].person, person(users[4 % users.size()]));
  EXPECT_EQ(rows[1].time, at(QTime(8, 50)));
  EXPECT_EQ(rows[2].person, person(users[6 % users.size()]));
  EXPECT_EQ(rows[2].time, at(QTime(9, 30)));
  EXPECT_EQ(rows[0].device, rows[1].device);
  EXPECT_NE(rows[1].device, rows[2].device);
  EXPECT_FALSE(rows[2].device.isEmpty());
}

TEST_F(MissedPunchesServer, AnEmptySearchAsksNothing) {
  const int before = static_cast<int>(sim.requests().size());
  const QDateTime lost(QDate(2026, 12, 19), QTime(7, 0), Qt::UTC);
  EXPECT_TRUE(fetchMissedPunches(api, missedPunchSearch(lost, lost.addSecs(3600), sim.deviceIds(), QString()))
                  .empty());
  EXPECT_EQ(static_cast<int>(sim.requests().size()), before);
}

TEST_F(MissedPunchesServer, ARefusedSearchSaysWhy) {
  sim.endSessions();
  const QDateTime lost(QDate(2026, 12, 19), QTime(7, 0), Qt::UTC);
  try {
    fetchMissedPunches(api, missedPunchSearch(lost, lost.addSecs(3600), sim.deviceIds(), u"'4867'"_s));
    FAIL() << "no error";
  } catch (const Exception &e) {
    EXPECT_EQ(e.message(), u"ERROR getEvents: Login required."_s);
  }
}
