// Event log search and export against the simulator: exact bodies, the rows walk, date
// normalisation and the refusal of lists that would change a body.
#include "SimFixture.h"

using namespace Qt::StringLiterals;

namespace {

const QString kCrLf = u"\r\n"_s;
const QString kDevice = u"541530001"_s;

const QString kExportTail =
    uR"(],"columns": ["datetime","door_id.name","device_id.id","device_id.name","user_group_id","user_id",)"_s
    uR"("event_type_id","tna_key"],"headers": ["Date","Door","Device ID","Device","User Group","User","Event",)"_s
    uR"("TNA Key"],"orders": [{"column": "datetime","descending": false}]}})"_s;

} // namespace

class EventLog : public SimTest {
protected:
  void SetUp() override {
    SimTest::SetUp();
    login();
  }
  TResponse response;
  std::vector<TMarcatge> marcatges;
};

TEST_F(EventLog, SearchAfterAMomentBodies) {
  const struct {
    const char *name;
    QString after, device, types;
    int limit;
    QString body;
  } cases[] = {
      {"no moment",
       {},
       kDevice,
       u"4865,4867"_s,
       50,
       uR"({"Query":{"limit":50,"conditions":[{"column": "device_id","operator":0,"values":["541530001"]},)"_s
       uR"({"column":"event_type_id","operator":2,"values":[4865,4867]}],"orders": [{"column": "datetime","descending": false}]}})"_s},
      {"moment with an offset", u"2021-03-04T07:06:07+02:00"_s, kDevice, u"4867"_s, 10,
       uR"({"Query":{"limit":10,"conditions":[{"column": "datetime","operator": 5,"values": ["2021-03-04T05:06:07.000Z"]},)"_s
       uR"({"column": "device_id","operator":0,"values":["541530001"]},)"_s
       uR"({"column":"event_type_id","operator":2,"values":[4867]}],"orders": [{"column": "datetime","descending": false}]}})"_s},
      {"empty device and types", u"2026-12-19T08:00:00.5Z"_s, QString(), QString(), 0,
       uR"({"Query":{"limit":0,"conditions":[{"column": "datetime","operator": 5,"values": ["2026-12-19T08:00:00.500Z"]},)"_s
       uR"({"column": "device_id","operator":0,"values":[""]},)"_s
       uR"({"column":"event_type_id","operator":2,"values":[]}],"orders": [{"column": "datetime","descending": false}]}})"_s},
      {"quoted device",
       {},
       u"1\"]}, {\"x"_s,
       u"\"4867\", 4865"_s,
       1,
       uR"({"Query":{"limit":1,"conditions":[{"column": "device_id","operator":0,"values":["1\"]}, {\"x"]},)"_s
       uR"({"column":"event_type_id","operator":2,"values":["4867", 4865]}],"orders": [{"column": "datetime","descending": false}]}})"_s},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    api.getEvents(response, marcatges, c.after, c.device, c.types, c.limit);
    EXPECT_TRUE(response.ok) << response.message.toStdString();
    EXPECT_EQ(last().path, u"/api/events/search"_s);
    EXPECT_EQ(last().method, "POST");
    EXPECT_EQ(lastBody(), c.body);
  }
}

TEST_F(EventLog, SearchAfterAMomentReadsTheServersRowsAndAppends) {
  api.getEvents(response, marcatges, QString(), kDevice, u"4867"_s, 100);
  ASSERT_FALSE(marcatges.empty());
  const std::size_t first = marcatges.size();
  for (const TMarcatge &m : marcatges) {
    EXPECT_EQ(m.Device.Id, kDevice);
    EXPECT_FALSE(m.Hint.isEmpty());
    EXPECT_TRUE(m.DatetimeZone.endsWith(u"+01:00"_s)) << m.DatetimeZone.toStdString();
  }
  for (std::size_t i = 1; i < marcatges.size(); ++i)
    EXPECT_LT(marcatges[i - 1].Datetime, marcatges[i].Datetime);

  // After the oldest one read: the later events, appended after the first result.
  const QString oldest = marcatges.front().Datetime;
  api.getEvents(response, marcatges, oldest, kDevice, u"4867"_s, 100);
  EXPECT_EQ(marcatges.size(), first + first - 1);
  EXPECT_GT(marcatges[first].Datetime, oldest);
}

TEST_F(EventLog, SearchWithinAWindowBodies) {
  const QString from = u"2026-12-19T08:00:00+01:00"_s, to = u"2026-12-19T12:00:00.000Z"_s;
  for (const bool descending : {false, true}) {
    api.getEvents(response, marcatges, from, to, kDevice, u"4865,4867"_s, descending);
    EXPECT_EQ(
        lastBody(),
        uR"({"Query":{"limit":3000,"conditions":[{"column":"datetime","operator":3,"values":["2026-12-19T08:00:00+01:00","2026-12-19T12:00:00.000Z"]},)"_s
        uR"({"column": "device_id","operator":0,"values":["541530001"]},)"_s
        uR"({"column":"event_type_id","operator":2,"values":[4865,4867]}],"orders":[{"column":"datetime","descending":)"_s +
            (descending ? u"true"_s : u"false"_s) + u"}]}}"_s);
  }
  // The server's rows of the second call: newest first, within the window.
  const std::size_t half = marcatges.size() / 2;
  ASSERT_GT(half, 1u);
  EXPECT_GT(marcatges[half].Datetime, marcatges[half + 1].Datetime);
  EXPECT_GE(marcatges.back().Datetime, u"2026-12-19T07:00:00"_s);
}

struct RowsReply {
  const char *name;
  int status;
  QByteArray body;
  std::size_t added;
  QString raised;
};

class EventRowsReplies : public EventLog, public testing::WithParamInterface<RowsReply> {};

const QString kRowsNotAnArray = u"\"EventCollection.rows\" is not an array"_s;

const char kRow[] =
    R"({"id": "1", "datetime": "2021-03-04T05:06:07.000Z", "server_datetime": "x", "hint": "7"})";

TEST_P(EventRowsReplies, AddWhatTheWalkFinds) {
  const RowsReply c = GetParam();
  marcatges.emplace_back();
  marcatges.back().Id = -1;
  sim.failNext(c.status, c.body, 2);
  EXPECT_EQ(raised([&] { api.getEvents(response, marcatges, QString(), kDevice, u"1"_s, 5); }), c.raised);
  EXPECT_EQ(marcatges.size(), 1 + c.added);
  EXPECT_EQ(raised([&] {
              api.getEvents(response, marcatges, u"2021-01-01T00:00:00Z"_s, u"2022-01-01T00:00:00Z"_s,
                            kDevice, u"1"_s, false);
            }),
            c.raised);
  EXPECT_EQ(marcatges.size(), 1 + 2 * c.added);
  EXPECT_EQ(marcatges.front().Id, -1);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, EventRowsReplies,
    testing::Values(
        RowsReply{"Refused",
                  400,
                  QByteArray(R"({"EventCollection": {"rows": [)") + kRow +
                      R"(]}, "Response": {"code": "5"}})",
                  0,
                  {}},
        RowsReply{"OkFalse",
                  200,
                  QByteArray(R"({"EventCollection": {"rows": [)") + kRow +
                      R"(]}, "Response": {"code": "00"}})",
                  0,
                  {}},
        // A single row sent as an object in place of the array is an error, never 0 rows.
        RowsReply{"RowsAnObject", 200,
                  QByteArray(R"({"EventCollection": {"rows": )") + kRow + R"(}, "Response": {"code": "0"}})",
                  0, kRowsNotAnArray},
        RowsReply{"RowsNull", 200, R"({"EventCollection": {"rows": null}, "Response": {"code": "0"}})", 0,
                  kRowsNotAnArray},
        RowsReply{"AnObjectBeforeTheArray", 200,
                  QByteArray(R"({"EventCollection": {"rows": {}, "rows": [)") + kRow +
                      R"(]}, "Response": {"code": "0"}})",
                  0, kRowsNotAnArray},
        RowsReply{"RowsANumberInAnEarlierCollection", 200,
                  QByteArray(R"({"EventCollection": {"rows": 1}, "EventCollection": {"rows": [)") + kRow +
                      "," + kRow + R"(]}, "Response": {"code": "0"}})",
                  0, kRowsNotAnArray},
        RowsReply{"RowsAfterAnArrayStillFail", 200,
                  QByteArray(R"({"EventCollection": {"rows": [)") + kRow +
                      R"(]}, "EventCollection": {"rows": "x"}, "Response": {"code": "0"}})",
                  1, kRowsNotAnArray},
        RowsReply{"TwoCollectionsBothRead",
                  200,
                  QByteArray(R"({"EventCollection": {"rows": [)") + kRow +
                      R"(]}, "EventCollection": {"rows": [)" + kRow + R"(]}, "Response": {"code": "0"}})",
                  2,
                  {}},
        RowsReply{"NoRowsIsNoRows", 200, R"({"EventCollection": {}, "Response": {"code": "0"}})", 0, {}},
        RowsReply{"PartialLoadStays", 200,
                  QByteArray(R"({"Response": {"code": "0"}, "EventCollection": {"rows": [)") + kRow +
                      R"(, {"id": "2", "datetime": "2021-03-04T05:06:07.000Z"}, )" + kRow + "]}}",
                  2, u"Required member \"server_datetime\" is missing"_s}),
    [](const testing::TestParamInfo<RowsReply> &info) { return std::string(info.param.name); });

// Row by row, a row that fails to load is kept with why and the rows after it are read; the
// request is the strict search's, and a refusal or rows that are no array still add nothing.
TEST_F(EventLog, SearchByRowKeepsEveryRowItCanRead) {
  const QByteArray threeRows = QByteArray(R"({"Response": {"code": "0"}, "EventCollection": {"rows": [)") +
                               kRow + R"(, {"id": "2", "datetime": "2021-03-04T05:06:07.000Z"}, )" + kRow +
                               "]}}";
  sim.failNext(200, threeRows, 2);
  RowsRead<TMarcatge> rows;
  api.getEventsByRow(response, rows, QString(), kDevice, u"1"_s, 5);
  const QString afterBody = lastBody();
  api.getEventsByRow(response, rows, u"2021-01-01T00:00:00Z"_s, u"2022-01-01T00:00:00Z"_s, kDevice, u"1"_s,
                     true);
  const QString windowBody = lastBody();
  ASSERT_EQ(rows.rows.size(), 6u);
  EXPECT_EQ(rows.unreadableCount(), 2);
  EXPECT_EQ(rows.rows[1].error, u"Required member \"server_datetime\" is missing"_s);
  EXPECT_EQ(rows.rows[1].record.Id, 2); // as far as its load got
  EXPECT_EQ(rows.readable().size(), 4u);
  EXPECT_EQ(rows.rows[2].record.Hint, u"7"_s);

  // The same bodies as the strict searches.
  api.getEvents(response, marcatges, QString(), kDevice, u"1"_s, 5);
  EXPECT_EQ(lastBody(), afterBody);
  api.getEvents(response, marcatges, u"2021-01-01T00:00:00Z"_s, u"2022-01-01T00:00:00Z"_s, kDevice, u"1"_s,
                true);
  EXPECT_EQ(lastBody(), windowBody);

  sim.failNext(400,
               QByteArray(R"({"EventCollection": {"rows": [)") + kRow + R"(]}, "Response": {"code": "5"}})");
  api.getEventsByRow(response, rows, QString(), kDevice, u"1"_s, 5);
  EXPECT_EQ(rows.rows.size(), 6u);
  sim.failNext(200, R"({"EventCollection": {"rows": {}}, "Response": {"code": "0"}})");
  EXPECT_EQ(raised([&] { api.getEventsByRow(response, rows, QString(), kDevice, u"1"_s, 5); }),
            kRowsNotAnArray);
  EXPECT_EQ(rows.rows.size(), 6u);
}

TEST_F(EventLog, AnUnreadableMomentSendsNothing) {
  EXPECT_EQ(raised([&] { api.getEvents(response, marcatges, u"yesterday"_s, kDevice, u"1"_s, 5); }),
            u"'yesterday' is not a valid ISO 8601 date-time value"_s);
  EXPECT_TRUE(sim.requests().isEmpty());
}

TEST_F(EventLog, TypeListsThatWouldChangeTheBodyAreRefused) {
  const QString bad[] = {u"4865]},{\"column\":\"user_id\",\"operator\":2,\"values\":[1"_s,
                         u"[4865]"_s,
                         u"{}"_s,
                         u"true"_s,
                         u"null"_s,
                         u"4865,,4867"_s,
                         u"4865,"_s,
                         u"ALL"_s,
                         u"4865 4867"_s};
  for (const QString &types : bad) {
    const QString expected =
        u"The event type list must be JSON numbers or strings separated by commas: '"_s + types + u"'"_s;
    EXPECT_EQ(raised([&] { api.getEvents(response, marcatges, QString(), kDevice, types, 5); }), expected);
    EXPECT_EQ(raised([&] { api.getEvents(response, marcatges, u"a"_s, u"b"_s, kDevice, types, true); }),
              expected);
  }
  EXPECT_TRUE(sim.requests().isEmpty());
  for (const QString &types : {u" 4865 , \"4867\" "_s, u"-1,2.5e3"_s, QString()})
    EXPECT_EQ(raised([&] { api.getEvents(response, marcatges, QString(), kDevice, types, 5); }), QString());
}

// --- Export ---

TEST_F(EventLog, ExportWithAllSendsOnlyTheDateCondition) {
  const QString uri = api.getEventsExport(response, u"2026-12-19T08:00:00+01:00"_s, u"2026-12-19T23:59:59Z"_s,
                                          u"all"_s, u"all"_s, 500);
  EXPECT_TRUE(response.ok);
  EXPECT_EQ(last().path, u"/api/events/export"_s);
  EXPECT_EQ(lastBody(),
            uR"({"Query":{"limit":500,"conditions":[{"column": "datetime","operator": 3,"values": )"_s
            uR"(["2026-12-19T07:00:00.000Z","2026-12-19T23:59:59.000Z"]})"_s +
                kExportTail);
  ASSERT_FALSE(uri.isEmpty());
  const QList<QByteArray> lines = sim.exportedFile(uri).split('\n');
  EXPECT_EQ(lines.value(0), "Date,Door,Device ID,Device,User Group,User,Event,TNA Key\r");
  EXPECT_EQ(lines.size(), 24 + 2); // every event of the day, and the final line break
}

TEST_F(EventLog, ExportWithListsSendsDeviceThenTypeCondition) {
  const QString uri = api.getEventsExport(response, u"2026-12-19T00:00:00Z"_s, u"2026-12-20T00:00:00Z"_s,
                                          u"4867"_s, u"\"541530001\",\"541530002\""_s, 10);
  EXPECT_TRUE(response.ok) << response.message.toStdString();
  EXPECT_EQ(lastBody(),
            uR"({"Query":{"limit":10,"conditions":[{"column": "datetime","operator": 3,"values": )"_s
            uR"(["2026-12-19T00:00:00.000Z","2026-12-20T00:00:00.000Z"]})"_s
            uR"(,{"column":"device_id","operator":0,"values":["541530001","541530002"]})"_s
            uR"(,{"column":"event_type_id","operator":2,"values":[4867]})"_s +
                kExportTail);
  const QByteArray csv = sim.exportedFile(uri);
  EXPECT_TRUE(csv.contains("541530001") || csv.contains("541530002"));
  EXPECT_FALSE(csv.contains("541530003"));
}

TEST_F(EventLog, ExportRefusesAnythingButExactlyAllOrAList) {
  const QString from = u"2026-12-19T00:00:00Z"_s, to = u"2026-12-20T00:00:00Z"_s;
  EXPECT_EQ(raised([&] { api.getEventsExport(response, from, to, u"ALL"_s, u"all"_s, 1); }),
            kCrLf + u"The event type list must be JSON numbers or strings separated by commas: 'ALL'"_s);
  EXPECT_EQ(raised([&] { api.getEventsExport(response, from, to, u"all"_s, u"ALL"_s, 1); }),
            kCrLf + u"The device list must be JSON numbers or strings separated by commas: 'ALL'"_s);
  EXPECT_EQ(
      raised([&] { api.getEventsExport(response, from, to, u"all"_s, u"1]}],\"x\":[{\"y\":[1"_s, 1); }),
      kCrLf +
          u"The device list must be JSON numbers or strings separated by commas: '1]}],\"x\":[{\"y\":[1'"_s);
  EXPECT_EQ(raised([&] { api.getEventsExport(response, u"soon"_s, to, u"all"_s, u"all"_s, 1); }),
            kCrLf + u"'soon' is not a valid ISO 8601 date-time value"_s);
  EXPECT_TRUE(sim.requests().isEmpty());
}

TEST_F(EventLog, ExportReplies) {
  const QString from = u"2026-12-19T00:00:00Z"_s, to = u"2026-12-20T00:00:00Z"_s;
  const struct {
    int status;
    QByteArray body;
    QString uri;
  } cases[] = {
      {200, R"({"File": {"uri": "/download/x.csv"}, "Response": {"code": "0"}})", u"/download/x.csv"_s},
      {200, R"({"Response": {"code": "0"}})", QString()},
      {400, R"({"File": {"uri": "/download/x.csv"}, "Response": {"code": "10", "message": "no"}})",
       QString()},
  };
  for (const auto &c : cases) {
    sim.failNext(c.status, c.body);
    EXPECT_EQ(api.getEventsExport(response, from, to, u"all"_s, u"all"_s, 1), c.uri);
  }
  sim.failNext(500);
  EXPECT_EQ(raised([&] { api.getEventsExport(response, from, to, u"all"_s, u"all"_s, 1); }),
            lastBody() + kCrLf + u"HTTPProtocolError:500"_s);
}
