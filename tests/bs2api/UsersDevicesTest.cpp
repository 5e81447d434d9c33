#include "SimFixture.h"

using namespace Qt::StringLiterals;

class UsersDevices : public SimTest {
protected:
  void SetUp() override {
    SimTest::SetUp();
    login();
  }
  TResponse response;
};

TEST_F(UsersDevices, GetUserLoadsTheUserWithPhoto) {
  TUser user;
  const json::Value reply = api.getUser(response, user, u"2"_s);
  EXPECT_TRUE(response.ok);
  EXPECT_EQ(user.UserId, u"2"_s);
  EXPECT_EQ(user.Name(), u"Anna Puig"_s);
  EXPECT_EQ(user.UserGroup.Name, u"Staff"_s);
  ASSERT_FALSE(user.Photo.isEmpty());
  EXPECT_FALSE(QByteArray::fromBase64(user.Photo.toLatin1()).isEmpty());
  EXPECT_EQ(reply.path("User.photo")->text(), user.Photo);
  EXPECT_EQ(requestsTo(u"/api/users/2"_s).value(0).method, "GET");
}

TEST_F(UsersDevices, GetUserCanKeepThePhotoAsTheRepliesBytes) {
  TUser user;
  const json::Value reply = api.getUser(response, user, u"2"_s, TUser::PhotoAs::Bytes);
  EXPECT_TRUE(response.ok);
  EXPECT_EQ(user.Name(), u"Anna Puig"_s);
  EXPECT_TRUE(user.Photo.isEmpty());
  ASSERT_FALSE(user.PhotoBase64.isEmpty());
  EXPECT_EQ(user.PhotoBase64, reply.path("User.photo")->utf8().toByteArray());
}

TEST_F(UsersDevices, GetUserRefusalLeavesTheRecordAndRaisesNothing) {
  TUser user;
  user.SetName(u"kept"_s);
  sim.failNext(400, R"({"Response": {"code": "1004", "message": "User 9 not found."}})");
  api.getUser(response, user, u"9"_s);
  EXPECT_FALSE(response.ok);
  EXPECT_EQ(response.message, u"User 9 not found."_s);
  EXPECT_EQ(user.Name(), u"kept"_s);
  EXPECT_TRUE(user.UserId.isEmpty());
}

TEST_F(UsersDevices, GetUserLoadsBeforeTheCheckAndPassesLoadErrorsOn) {
  TUser user;
  sim.failNext(400,
               R"({"User": {"user_id": "8", "name": "Half"}, "Response": {"code": "1", "message": "x"}})");
  api.getUser(response, user, u"8"_s);
  EXPECT_EQ(user.Name(), u"Half"_s);
  EXPECT_FALSE(response.ok);

  sim.failNext(200, R"({"User": {"user_id": "8", "card_count": null}, "Response": {"code": "0"}})");
  EXPECT_EQ(raised([&] { api.getUser(response, user, u"8"_s); }), u"'null' is not a valid integer value"_s);
}

TEST_F(UsersDevices, IdsAreOnePathSegment) {
  TUser user;
  sim.failNext(200, R"({"Response": {"code": "0"}})", 2);
  api.getUser(response, user, u"1/../../devices?x=1"_s);
  const bs2sim::RecordedRequest seen = sim.requests().value(0);
  // The id arrives as one segment: nothing climbed out of users/ and no query was split off.
  EXPECT_EQ(seen.path.toStdString(), "/api/users/1%2F..%2F..%2Fdevices%3Fx%3D1");
  EXPECT_TRUE(seen.query.isEmpty());

  TDevice device;
  api.getDevice(response, device, u".."_s);
  EXPECT_EQ(sim.requests().value(1).path.toStdString(), "/api/devices/../config");
}

// An empty id would leave "users/" or "devices//config": refused before anything is sent, whatever
// the server would make of it.
TEST_F(UsersDevices, AnEmptyIdSendsNothing) {
  const QString empty = u"An empty id names no path segment: the request is not sent"_s;
  const struct {
    const char *name;
    std::function<void()> call;
    QString raised;
  } cases[] = {
      {"getUser",
       [&] {
         TUser user;
         api.getUser(response, user, QString());
       },
       empty},
      {"getUser text", [&] { api.getUser(QString()); }, empty},
      {"putDevice", [&] { api.putDevice(response, QString(), u"{}"_s); }, empty},
      {"putUser", [&] { api.putUser(response, QString(), u"{}"_s); }, empty},
      {"putUser field", [&] { api.putUser(response, QString(), u"name"_s, u"x"_s); }, empty},
      {"Get", [&] { api.Get(api.url + u"devices/"_s); },
       u"The request path \"/api/devices/\" ends in \"/\": the request is not sent"_s},
      {"taCall", [&] { api.taCall(QString(), QString(), rmGET, false); },
       u"The request path \"/tna/\" ends in \"/\": the request is not sent"_s},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    sim.clearRequests();
    EXPECT_EQ(raised(c.call), c.raised);
    EXPECT_TRUE(sim.requests().isEmpty());
  }
}

TEST_F(UsersDevices, GetUserTextFormReturnsTheCompactUser) {
  const QString text = api.getUser(u"3"_s);
  EXPECT_FALSE(text.contains(u'\n'));
  const json::Value user = json::Value::parse(text);
  EXPECT_EQ(user.member("user_id")->text(), u"3"_s);
  EXPECT_EQ(text, user.toCompact());
}

TEST_F(UsersDevices, GetUserTextFormWithoutUserRaisesTheReply) {
  const QByteArray refusal = R"({"Response": {"code": "1004", "message": "no"}})";
  for (int status : {200, 400, 401}) {
    sim.failNext(status, refusal);
    EXPECT_EQ(raised([&] { api.getUser(u"9"_s); }), u"ERROR: JSON->"_s + QString::fromUtf8(refusal))
        << status;
  }
  sim.failNext(200, "not json");
  EXPECT_EQ(raised([&] { api.getUser(u"9"_s); }), u"ERROR: JSON->not json"_s);
  sim.failNext(404);
  EXPECT_EQ(raised([&] { api.getUser(u"9"_s); }), u"HTTPProtocolError:404"_s);
}

TEST_F(UsersDevices, DevicesListFromTheServerInRowOrder) {
  TDevices devices;
  const json::Value reply = api.getDevicesList(response, devices);
  EXPECT_TRUE(response.ok);
  ASSERT_EQ(devices.device.size(), std::size_t(sim.deviceIds().size()));
  for (std::size_t i = 0; i < devices.device.size(); ++i)
    EXPECT_EQ(devices.device[i].Id, sim.deviceIds()[qsizetype(i)]);
  EXPECT_EQ(devices.device[0].Name, u"Main Entrance"_s);
  EXPECT_EQ(devices.total, 0); // the wrapper's own fields are left alone
  EXPECT_TRUE(reply.has("DeviceCollection"));
  EXPECT_EQ(requestsTo(u"/api/devices"_s).size(), 1);
}

struct ListCase {
  const char *name;
  int status;
  QByteArray body;
  std::size_t devicesAfter; // the list starts with one device already in it
  QString raised;
  bool emptyReturned;
};

class DeviceListTest : public UsersDevices, public testing::WithParamInterface<ListCase> {};

TEST_P(DeviceListTest, AppendsRowsAsTheReplySays) {
  const ListCase c = GetParam();
  TDevices devices;
  devices.device.emplace_back();
  devices.device.back().Id = u"old"_s;
  sim.failNext(c.status, c.body);
  std::optional<json::Value> reply;
  EXPECT_EQ(raised([&] { reply = api.getDevicesList(response, devices); }), c.raised);
  ASSERT_EQ(devices.device.size(), c.devicesAfter);
  EXPECT_EQ(devices.device[0].Id, u"old"_s);
  if (reply) {
    EXPECT_EQ(reply->size() == 0, c.emptyReturned);
  }
}

const char kRow1[] =
    R"({"id": "11", "name": "A", "status": "1", "device_type_id": {"id": "1", "name": "T"}})";
const char kRow2[] =
    R"({"id": "12", "name": "B", "status": "0", "device_type_id": {"id": "1", "name": "T"}})";

INSTANTIATE_TEST_SUITE_P(
    Replies, DeviceListTest,
    testing::Values(
        ListCase{"TotalZero",
                 200,
                 R"({"DeviceCollection": {"total": "0", "rows": []}, "Response": {"code": "0"}})",
                 1,
                 {},
                 false},
        ListCase{"TwoRows",
                 200,
                 QByteArray(R"({"Response": {"code": "0"}, "DeviceCollection": {"total": 2, "rows": [)") +
                     kRow1 + "," + kRow2 + "]}}",
                 3,
                 {},
                 false},
        ListCase{
            "RowWithoutId", 200,
            R"({"Response": {"code": "0"}, "DeviceCollection": {"total": "1", "rows": [{"name": "x"}]}})", 2,
            u"Required member \"id\" is missing"_s, false},
        ListCase{"NoCollection", 200, R"({"Response": {"code": "0"}})", 1, {}, false},
        ListCase{
            "Refused", 401, R"({"Response": {"code": "10", "message": "Login required."}})", 1, {}, true},
        ListCase{"TotalMissing", 200, R"({"Response": {"code": "0"}, "DeviceCollection": {"rows": []}})", 1,
                 u"Required member \"DeviceCollection.total\" is missing"_s, false},
        ListCase{"TotalNotInteger", 200,
                 R"({"Response": {"code": "0"}, "DeviceCollection": {"total": "two"}})", 1,
                 u"'two' is not a valid integer value"_s, false}),
    [](const testing::TestParamInfo<ListCase> &info) { return std::string(info.param.name); });

struct ByRowCase {
  const char *name;
  int status;
  QByteArray body;
  std::size_t rowsAfter; // the list starts with one row already in it
  qsizetype unreadable;
  QString raised;
  bool emptyReturned;
};

class DeviceListByRowTest : public UsersDevices, public testing::WithParamInterface<ByRowCase> {};

TEST_P(DeviceListByRowTest, EveryRowIsReadOnItsOwn) {
  const ByRowCase c = GetParam();
  RowsRead<TDevice> devices;
  devices.rows.emplace_back().record.Id = u"old"_s;
  sim.failNext(c.status, c.body);
  std::optional<json::Value> reply;
  EXPECT_EQ(raised([&] { reply = api.getDevicesListByRow(response, devices); }), c.raised);
  ASSERT_EQ(devices.rows.size(), c.rowsAfter);
  EXPECT_EQ(devices.rows[0].record.Id, u"old"_s);
  EXPECT_EQ(devices.unreadableCount(), c.unreadable);
  if (reply) {
    EXPECT_EQ(reply->size() == 0, c.emptyReturned);
  }
}

const char kRowWithoutType[] = R"({"id": "13", "name": "C", "status": "1"})";

INSTANTIATE_TEST_SUITE_P(
    Replies, DeviceListByRowTest,
    testing::Values(
        ByRowCase{"TotalZero",
                  200,
                  R"({"DeviceCollection": {"total": "0", "rows": []}, "Response": {"code": "0"}})",
                  1,
                  0,
                  {},
                  false},
        ByRowCase{"RowsDecideNotTotal",
                  200,
                  QByteArray(R"({"Response": {"code": "0"}, "DeviceCollection": {"total": "0", "rows": [)") +
                      kRow1 + "," + kRow2 + "]}}",
                  3,
                  0,
                  {},
                  false},
        ByRowCase{"OneRowUnreadable",
                  200,
                  QByteArray(R"({"Response": {"code": "0"}, "DeviceCollection": {"total": "3", "rows": [)") +
                      kRow1 + "," + kRowWithoutType + "," + kRow2 + "]}}",
                  4,
                  1,
                  {},
                  false},
        ByRowCase{"NoTotal",
                  200,
                  QByteArray(R"({"Response": {"code": "0"}, "DeviceCollection": {"rows": [)") + kRow1 + "]}}",
                  2,
                  0,
                  {},
                  false},
        ByRowCase{
            "TotalNotInteger",
            200,
            QByteArray(R"({"Response": {"code": "0"}, "DeviceCollection": {"total": "two", "rows": [)") +
                kRow1 + "]}}",
            2,
            0,
            {},
            false},
        ByRowCase{"NeitherRowsNorTotal",
                  200,
                  R"({"Response": {"code": "0"}, "DeviceCollection": {}})",
                  1,
                  0,
                  {},
                  false},
        ByRowCase{"TotalWithoutRows", 200,
                  R"({"Response": {"code": "0"}, "DeviceCollection": {"total": "2"}})", 1, 0,
                  u"Required member \"DeviceCollection.rows\" is missing"_s, false},
        ByRowCase{"RowsAnObject", 200,
                  QByteArray(R"({"Response": {"code": "0"}, "DeviceCollection": {"rows": )") + kRow1 + "}}",
                  1, 0, u"\"DeviceCollection.rows\" is not an array"_s, false},
        ByRowCase{"NoCollection", 200, R"({"Response": {"code": "0"}})", 1, 0, {}, false},
        ByRowCase{
            "Refused", 401, R"({"Response": {"code": "10", "message": "Login required."}})", 1, 0, {}, true}),
    [](const testing::TestParamInfo<ByRowCase> &info) { return std::string(info.param.name); });

TEST_F(UsersDevices, GetDeviceReadsTheConfig) {
  TDevice device;
  const json::Value reply = api.getDevice(response, device, u"541530006"_s);
  EXPECT_TRUE(response.ok);
  EXPECT_EQ(device.Id, u"541530006"_s);
  EXPECT_EQ(device.tnaKeys.size(), 3u);
  EXPECT_TRUE(reply.has("Device"));
  EXPECT_EQ(sim.requests().value(0).path, u"/api/devices/541530006/config"_s);

  sim.failNext(200, R"({"Response": {"code": "0"}})");
  api.getDevice(response, device, u"7"_s);
  EXPECT_EQ(sim.requests().value(1).path, u"/api/devices/7/config"_s);

  TDevice untouched;
  sim.failNext(400, R"({"Device": {"id": "7"}, "Response": {"code": "5"}})");
  EXPECT_EQ(api.getDevice(response, untouched, u"7"_s).size(), 0);
  EXPECT_TRUE(untouched.Id.isEmpty());
}

TEST_F(UsersDevices, PutDeviceSendsTheBodyUnchanged) {
  const QString body = u"{\"Device\": {\"name\": \"Renamed \\\"door\\\"\"}}"_s;
  api.putDevice(response, u"541530002"_s, body);
  EXPECT_TRUE(response.ok);
  const bs2sim::RecordedRequest put = sim.requests().value(0);
  EXPECT_EQ(put.method, "PUT");
  EXPECT_EQ(put.path, u"/api/devices/541530002"_s);
  EXPECT_EQ(put.body, body.toUtf8());
  EXPECT_EQ(put.header("Content-Type"), "application/json");

  TDevice device;
  api.getDevice(response, device, u"541530002"_s);
  EXPECT_EQ(device.Name, u"Renamed \"door\""_s);
}
