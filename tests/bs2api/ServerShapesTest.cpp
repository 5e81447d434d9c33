// The client on the shapes real servers send beside the documented ones: what each operation gives
// for each. A 401 without a body and 429/503 with Retry-After are in ReplyStatusTest, an empty id
// and the trailing slash in UsersDevicesTest.
#include "SimFixture.h"

#include <functional>

using namespace Qt::StringLiterals;

namespace {

const QString kDay = u"2026-12-19T00:00:00Z"_s;
const QString kNextDay = u"2026-12-20T00:00:00Z"_s;
const QString kAllCodes = u"4865,4867,6400,20480"_s;

// The built-in log's day at a device, read strictly (the error's message) and row by row.
QString strictEvents(TDM_BS2API &api, const QString &device, std::vector<TMarcatge> &rows) {
  TResponse response;
  return raised([&] { api.getEvents(response, rows, kDay, kNextDay, device, kAllCodes, false); });
}

RowsRead<TMarcatge> eventsByRow(TDM_BS2API &api, const QString &device) {
  TResponse response;
  RowsRead<TMarcatge> rows;
  api.getEventsByRow(response, rows, kDay, kNextDay, device, kAllCodes, false);
  EXPECT_TRUE(response.ok);
  return rows;
}

QStringList ids(const std::vector<TDevice> &devices) {
  QStringList out;
  for (const TDevice &d : devices)
    out.append(d.Id);
  return out;
}

struct ShapeCase {
  const char *shape;
  std::function<void(bs2sim::Simulator &sim, TDM_BS2API &api)> check;
};

class EachShape : public SimTest, public testing::WithParamInterface<ShapeCase> {
protected:
  void SetUp() override {
    SimTest::SetUp();
    login();
  }
};

TEST_P(EachShape, WhatTheClientGives) { GetParam().check(sim, api); }

INSTANTIATE_TEST_SUITE_P(
    Shapes, EachShape,
    testing::Values(
        ShapeCase{"DeviceRowWithoutTypeName",
                  [](bs2sim::Simulator &sim, TDM_BS2API &api) {
                    const QStringList all = sim.deviceIds();
                    sim.omitDeviceTypeName({all[1]});
                    // The record's rule stays for the strict list: the row fails and ends it.
                    TResponse response;
                    TDevices strict;
                    EXPECT_EQ(raised([&] { api.getDevicesList(response, strict); }),
                              u"Required member \"device_type_id.name\" is missing"_s);
                    EXPECT_EQ(strict.device.size(), 2u);
                    // Row by row: the row is kept, marked, with what it has; every other row is read.
                    RowsRead<TDevice> rows;
                    api.getDevicesListByRow(response, rows);
                    EXPECT_TRUE(response.ok);
                    ASSERT_EQ(rows.rows.size(), std::size_t(all.size()));
                    EXPECT_EQ(rows.unreadableCount(), 1);
                    const RowRead<TDevice> &odd = rows.rows[1];
                    EXPECT_FALSE(odd.readable());
                    EXPECT_EQ(odd.error, u"Required member \"device_type_id.name\" is missing"_s);
                    EXPECT_EQ(odd.record.Id, all[1]);
                    EXPECT_EQ(odd.record.Name, u"Warehouse Door"_s);
                    EXPECT_EQ(odd.record.Status, 1);
                    EXPECT_EQ(odd.record.DeviceType.Id, u"14"_s);
                    EXPECT_EQ(ids(rows.readable()), (QStringList{all[0], all[2], all[3], all[4], all[5]}));
                  }},
        ShapeCase{"DeviceListWithoutTotal",
                  [](bs2sim::Simulator &sim, TDM_BS2API &api) {
                    sim.omitDeviceListTotal();
                    TResponse response;
                    TDevices strict;
                    EXPECT_EQ(raised([&] { api.getDevicesList(response, strict); }),
                              u"Required member \"DeviceCollection.total\" is missing"_s);
                    RowsRead<TDevice> rows;
                    api.getDevicesListByRow(response, rows);
                    EXPECT_EQ(rows.unreadableCount(), 0);
                    EXPECT_EQ(ids(rows.readable()), sim.deviceIds());
                  }},
        ShapeCase{"DeviceRowsInTheDocumentedShape",
                  [](bs2sim::Simulator &, TDM_BS2API &api) {
                    TResponse response;
                    TDevices devices;
                    api.getDevicesList(response, devices);
                    ASSERT_FALSE(devices.device.empty());
                    const json::Value lan = json::Value::parse(devices.device[0].Lan);
                    EXPECT_EQ(lan.member("connection_mode")->text(), u"0"_s);
                    EXPECT_EQ(lan.member("device_port")->text(), u"51211"_s);
                    EXPECT_FALSE(lan.has("port"));
                    EXPECT_EQ(json::Value::parse(devices.device[0].Version).member("product_name")->text(),
                              u"BioStation 2"_s);
                  }},
        ShapeCase{"EventRowsWithoutId",
                  [](bs2sim::Simulator &sim, TDM_BS2API &api) {
                    const QString device = sim.deviceIds()[1]; // users 2 and 5 punch there, 4 each
                    sim.omitEventId({u"2"_s});
                    std::vector<TMarcatge> strict;
                    EXPECT_EQ(strictEvents(api, device, strict), u"Required member \"id\" is missing"_s);
                    const RowsRead<TMarcatge> rows = eventsByRow(api, device);
                    ASSERT_EQ(rows.rows.size(), 8u);
                    EXPECT_EQ(rows.unreadableCount(), 4);
                    for (const RowRead<TMarcatge> &row : rows.rows) {
                      if (row.readable()) {
                        EXPECT_EQ(row.record.User.Id, u"5"_s);
                      } else {
                        EXPECT_EQ(row.error, u"Required member \"id\" is missing"_s);
                      }
                    }
                    const std::vector<TMarcatge> kept = rows.readable();
                    ASSERT_EQ(kept.size(), 4u);
                    for (std::size_t i = 1; i < kept.size(); ++i)
                      EXPECT_LT(kept[i - 1].Datetime, kept[i].Datetime);
                  }},
        ShapeCase{
            "EventRowsAsOneObject",
            [](bs2sim::Simulator &sim, TDM_BS2API &api) {
              sim.failNext(200,
                           R"({"EventCollection": {"rows": {"id": "1", "datetime": "2026-12-19T07:30:00.00Z",
                                       "server_datetime": "x", "hint": "1"}}, "Response": {"code": "0"}})",
                           2);
              std::vector<TMarcatge> strict;
              EXPECT_EQ(strictEvents(api, u"1"_s, strict), u"\"EventCollection.rows\" is not an array"_s);
              TResponse response;
              RowsRead<TMarcatge> rows;
              EXPECT_EQ(raised([&] {
                          api.getEventsByRow(response, rows, kDay, kNextDay, u"1"_s, kAllCodes, false);
                        }),
                        u"\"EventCollection.rows\" is not an array"_s);
              EXPECT_TRUE(rows.rows.empty());
            }},
        ShapeCase{"EventIdsThatRestartEachMonth",
                  [](bs2sim::Simulator &sim, TDM_BS2API &api) {
                    const QString device = sim.deviceIds()[4];
                    for (const char *at : {"2027-01-31T23:59:00Z", "2027-02-01T00:00:00Z"})
                      sim.logEvent(sim.punchEventFor(u"3"_s, device, 4867,
                                                     QDateTime::fromString(QLatin1String(at), Qt::ISODate)));
                    TResponse response;
                    RowsRead<TMarcatge> rows;
                    api.getEventsByRow(response, rows, u"2027-01-01T00:00:00Z"_s, u"2027-03-01T00:00:00Z"_s,
                                       device, u"4867"_s, false);
                    ASSERT_EQ(rows.rows.size(), 2u);
                    EXPECT_EQ(rows.unreadableCount(), 0);
                    EXPECT_EQ(rows.rows[0].record.Id, 1);
                    EXPECT_EQ(rows.rows[1].record.Id, 1); // the same id, two events
                    EXPECT_NE(rows.rows[0].record.Datetime, rows.rows[1].record.Datetime);
                  }},
        ShapeCase{"EventRowsNamingThePersonTwice",
                  [](bs2sim::Simulator &sim, TDM_BS2API &api) {
                    const RowsRead<TMarcatge> rows = eventsByRow(api, sim.deviceIds()[1]);
                    ASSERT_FALSE(rows.rows.empty());
                    EXPECT_EQ(rows.unreadableCount(), 0); // "user_id_name" beside "user_id" reads
                    EXPECT_EQ(rows.rows[0].record.User.Name, u"Anna Puig"_s);
                  }},
        ShapeCase{"LoginWithoutVersion",
                  [](bs2sim::Simulator &sim, TDM_BS2API &api) {
                    TResponse response;
                    const json::Value reply =
                        api.Login(response, sim.apiUrl(), sim.adminLogin(), sim.adminPassword(), {});
                    EXPECT_TRUE(response.ok);
                    EXPECT_FALSE(reply.path("version.dbBiostarVersion").has_value());
                  }},
        ShapeCase{"FullerUsersAndGroups",
                  [](bs2sim::Simulator &, TDM_BS2API &api) {
                    TResponse response;
                    TUser user;
                    api.getUser(response, user, u"2"_s); // cards with slots, permission, idx_* texts
                    EXPECT_TRUE(response.ok);
                    ASSERT_EQ(user.Cards.size(), 1u);
                    EXPECT_EQ(user.Cards[0].CardId, u"1001"_s);
                    TUserGroups groups;
                    api.getUserGroups(response, groups); // rows with "user_count" as numbers
                    EXPECT_TRUE(response.ok);
                    EXPECT_EQ(groups.FindId(u"Staff"_s), u"1002"_s);
                  }}),
    [](const testing::TestParamInfo<ShapeCase> &info) { return std::string(info.param.shape); });

} // namespace
