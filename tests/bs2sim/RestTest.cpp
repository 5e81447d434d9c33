// The REST side of the simulator: login, sessions, users, devices, the request log.
#include "TestClient.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QJsonArray>

using namespace bs2sim;
using namespace bs2sim::test;

namespace {

class Rest : public ::testing::Test {
protected:
  void SetUp() override { sim.start(); }
  Reply api(const QString &path, const QByteArray &method = "GET", const QByteArray &body = {},
            const Headers &headers = {}) {
    return send(sim.apiUrl() + path, method, body, headers);
  }
  QByteArray loginBody(const QString &login, const QString &password) {
    return "{\"User\": {\"login_id\": \"" + login.toUtf8() + "\",\"password\": \"" + password.toUtf8() +
           "\"}}";
  }
  Simulator sim;
};

TEST_F(Rest, LoginWithTheAdministratorHandsOutASession) {
  sim.setLoginVersion(QStringLiteral("2.9.4.12"));
  const Reply reply = api(QStringLiteral("login"), "POST", loginBody(sim.adminLogin(), sim.adminPassword()));
  ASSERT_EQ(reply.status, 200) << reply.error.toStdString();
  const QByteArray session = reply.header("bs-session-id");
  EXPECT_EQ(session.size(), 32);
  EXPECT_EQ(QString::fromLatin1(session), sim.sessionId());
  const QJsonObject body = object(reply.body);
  EXPECT_EQ(body[u"Response"][u"code"].toString(), u"0");
  EXPECT_EQ(body[u"version"][u"dbBiostarVersion"].toString(), u"2.9.4.12");

  // Every login is a new session.
  const Reply again = api(QStringLiteral("login"), "POST", loginBody(sim.adminLogin(), sim.adminPassword()));
  EXPECT_NE(again.header("bs-session-id"), session);
}

TEST_F(Rest, RefusedLoginsCarryAResponseObjectAndNoSession) {
  const struct {
    const char *name;
    QByteArray body;
    int status;
    const char *code;
  } cases[] = {
      {"wrong password", loginBody(sim.adminLogin(), sim.adminPassword() + u'x'), 401, "20"},
      {"wrong login id", loginBody(QStringLiteral("root"), sim.adminPassword()), 401, "20"},
      {"password differs in case", loginBody(sim.adminLogin(), sim.adminPassword().toUpper()), 401, "20"},
      {"not JSON", "{\"User\": {", 400, "101"},
      {"no password", "{\"User\": {\"login_id\": \"admin\"}}", 400, "101"},
      {"empty body", {}, 400, "101"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const Reply reply = api(QStringLiteral("login"), "POST", c.body);
    EXPECT_EQ(reply.status, c.status);
    EXPECT_TRUE(reply.header("bs-session-id").isEmpty());
    const QJsonObject response = object(reply.body)[u"Response"].toObject();
    EXPECT_EQ(response[u"code"].toString(), QLatin1String(c.code));
    EXPECT_FALSE(response[u"message"].toString().isEmpty());
  }
  EXPECT_TRUE(sim.sessionId().isEmpty());
}

TEST_F(Rest, EveryOtherEndpointNeedsAKnownSession) {
  const QString stale = login(sim);
  api(QStringLiteral("logout"), "POST", {}, session(stale));
  const struct {
    const char *name;
    Headers headers;
  } sessions[] = {{"no header", {}},
                  {"empty header", session({})},
                  {"made-up id", session(QStringLiteral("0123"))},
                  {"logged-out id", session(stale)}};
  const struct {
    QByteArray method;
    QString path;
  } endpoints[] = {
      {"POST", QStringLiteral("logout")},           {"GET", QStringLiteral("users/2")},
      {"GET", QStringLiteral("devices")},           {"GET", QStringLiteral("devices/541530001/config")},
      {"PUT", QStringLiteral("devices/541530001")}, {"POST", QStringLiteral("events/start")},
      {"POST", QStringLiteral("events/stop")}};
  for (const auto &s : sessions) {
    for (const auto &e : endpoints) {
      SCOPED_TRACE(std::string(s.name) + " " + e.method.toStdString() + " " + e.path.toStdString());
      const Reply reply = api(e.path, e.method, "{}", s.headers);
      EXPECT_EQ(reply.status, 401);
      EXPECT_EQ(object(reply.body)[u"Response"][u"code"].toString(), u"10");
    }
  }
}

TEST_F(Rest, LogoutEndsTheSession) {
  const QString id = login(sim);
  EXPECT_EQ(api(QStringLiteral("users/2"), "GET", {}, session(id)).status, 200);
  const Reply out = api(QStringLiteral("logout"), "POST", {}, session(id));
  EXPECT_EQ(out.status, 200);
  EXPECT_EQ(object(out.body)[u"Response"][u"code"].toString(), u"0");
  EXPECT_EQ(api(QStringLiteral("users/2"), "GET", {}, session(id)).status, 401);
}

TEST_F(Rest, UserComesWithAPhotoUnlessItHasNone) {
  const Headers s = session(login(sim));
  const QJsonObject user = object(api(QStringLiteral("users/2"), "GET", {}, s).body)[u"User"].toObject();
  EXPECT_EQ(user[u"user_id"].toString(), u"2");
  EXPECT_EQ(user[u"name"].toString(), u"Anna Puig");
  EXPECT_EQ(user[u"user_group_id"][u"name"].toString(), u"Staff");
  EXPECT_EQ(user[u"photo_exists"].toString(), u"true");
  // A JPEG portrait of a real photo's size, as the server stores them.
  const QString base64 = user[u"photo"].toString();
  EXPECT_TRUE(base64.startsWith(u"/9j/"));
  const QByteArray jpeg = QByteArray::fromBase64(base64.toLatin1());
  EXPECT_GE(jpeg.size(), 20 * 1024);
  EXPECT_LE(jpeg.size(), 60 * 1024);
  QImage photo;
  ASSERT_TRUE(photo.loadFromData(jpeg, "JPEG"));
  EXPECT_EQ(photo.size(), QSize(480, 640));
  // The same user gives the same picture.
  EXPECT_EQ(object(api(QStringLiteral("users/2"), "GET", {}, s).body)[u"User"][u"photo"], user[u"photo"]);

  const QJsonObject without = object(api(QStringLiteral("users/4"), "GET", {}, s).body)[u"User"].toObject();
  EXPECT_EQ(without[u"photo_exists"].toString(), u"false");
  EXPECT_FALSE(without.contains(u"photo"));
}

TEST_F(Rest, PhotosCanBeSquarePngsInstead) {
  const Headers s = session(login(sim));
  const auto photoOf = [&](const QString &id) {
    return QByteArray::fromBase64(
        object(api(QStringLiteral("users/") + id, "GET", {}, s).body)[u"User"][u"photo"]
            .toString()
            .toLatin1());
  };
  const QByteArray jpeg = photoOf(QStringLiteral("3"));
  sim.setPhotoFormat(PhotoFormat::Png);
  QImage photo;
  ASSERT_TRUE(photo.loadFromData(photoOf(QStringLiteral("3")), "PNG"));
  EXPECT_EQ(photo.size(), QSize(160, 160));

  // And back through the control channel, the same portrait as before.
  EXPECT_EQ(send(sim.apiUrl().chopped(4) + QStringLiteral("sim/photo-format?format=jpeg"), "POST").status,
            200);
  EXPECT_EQ(photoOf(QStringLiteral("3")), jpeg);
  EXPECT_EQ(send(sim.apiUrl().chopped(4) + QStringLiteral("sim/photo-format?format=gif"), "POST").status,
            400);
}

TEST_F(Rest, UnknownIdsAndPathsAre404WithAResponseObject) {
  const Headers s = session(login(sim));
  for (const QString &path : {QStringLiteral("users/999"), QStringLiteral("devices/999/config"),
                              QStringLiteral("users/2%2F..%2F3"), QStringLiteral("nothing/here")}) {
    SCOPED_TRACE(path.toStdString());
    const Reply reply = api(path, "GET", {}, s);
    EXPECT_EQ(reply.status, 404);
    EXPECT_EQ(object(reply.body)[u"Response"][u"code"].toString(), u"1004");
  }
  EXPECT_EQ(api(QStringLiteral("devices/999"), "PUT", "{\"Device\": {}}", s).status, 404);
}

// Servers from 2.9.10 on take no trailing "/" (the default here); older ones matched the path
// without it, so "users/" listed the users.
TEST_F(Rest, TrailingSlashesAreRefusedUnlessPlayingAnOlderServer) {
  const Headers s = session(login(sim));
  const struct {
    QString path;
    int refused; // status with the default mode
    int older;   // status with the mode off
  } cases[] = {
      {QStringLiteral("users/"), 404, 200},
      {QStringLiteral("users/2/"), 404, 200},
      {QStringLiteral("devices/"), 404, 200},
      {QStringLiteral("devices//config"), 404, 405}, // read as PUT devices/config by an older one
      {QStringLiteral("users//2"), 404, 200},
      {QStringLiteral("users/2"), 200, 200},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    const Reply refused = api(c.path, "GET", {}, s);
    EXPECT_EQ(refused.status, c.refused);
    if (c.refused == 404) {
      EXPECT_EQ(object(refused.body)[u"Response"][u"code"].toString(), u"1004");
    }
  }
  EXPECT_EQ(send(sim.apiUrl().chopped(4) + QStringLiteral("sim/trailing-slash?refuse=0"), "POST").status,
            200);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    EXPECT_EQ(api(c.path, "GET", {}, s).status, c.older);
  }
  EXPECT_TRUE(object(api(QStringLiteral("users/"), "GET", {}, s).body).contains(u"UserCollection"));
  sim.setRefuseTrailingSlash(true);
  EXPECT_EQ(api(QStringLiteral("users/"), "GET", {}, s).status, 404);
  EXPECT_EQ(send(sim.apiUrl().chopped(4) + QStringLiteral("sim/trailing-slash?refuse=yes"), "POST").status,
            400);
}

TEST_F(Rest, DeviceListHasTheBuiltInDevices) {
  const QJsonObject body = object(api(QStringLiteral("devices"), "GET", {}, session(login(sim))).body);
  EXPECT_EQ(body[u"Response"][u"code"].toString(), u"0");
  const QJsonObject collection = body[u"DeviceCollection"].toObject();
  const QJsonArray rows = collection[u"rows"].toArray();
  EXPECT_EQ(collection[u"total"].toString(), QString::number(rows.size()));
  ASSERT_EQ(rows.size(), 6);
  int inactive = 0, old = 0;
  for (const QJsonValue &row : rows) {
    EXPECT_FALSE(row[u"id"].toString().isEmpty());
    EXPECT_FALSE(row[u"device_type_id"][u"id"].toString().isEmpty());
    inactive += row[u"status"].toString() != u"1" ? 1 : 0;
    old += row[u"name"].toString().endsWith(u"[OLD]") ? 1 : 0;
  }
  EXPECT_EQ(inactive, 1);
  EXPECT_EQ(old, 1);
}

TEST_F(Rest, PutDeviceChangesWhatConfigShows) {
  const Headers s = session(login(sim));
  const Reply put = api(QStringLiteral("devices/541530002"), "PUT",
                        "{\"Device\": {\"id\": \"1\", \"name\": \"Back Door\", \"status\": \"0\"}}", s);
  EXPECT_EQ(put.status, 200);
  EXPECT_EQ(object(put.body)[u"Response"][u"code"].toString(), u"0");
  const QJsonObject device =
      object(api(QStringLiteral("devices/541530002/config"), "GET", {}, s).body)[u"Device"].toObject();
  EXPECT_EQ(device[u"id"].toString(), u"541530002"); // the id is not changed
  EXPECT_EQ(device[u"name"].toString(), u"Back Door");
  EXPECT_EQ(device[u"status"].toString(), u"0");
  EXPECT_EQ(device[u"device_type_id"][u"name"].toString(), u"BioEntry W2"); // untouched members stay

  for (const QByteArray &bad : {QByteArray("not json"), QByteArray("{\"Name\": 1}"), QByteArray("[1]")}) {
    const Reply reply = api(QStringLiteral("devices/541530002"), "PUT", bad, s);
    EXPECT_EQ(reply.status, 400) << bad.constData();
    EXPECT_EQ(object(reply.body)[u"Response"][u"code"].toString(), u"101");
  }
}

TEST_F(Rest, RequestLogKeepsExactBytesAndHeadersInOrder) {
  const QByteArray body = "{\"User\": {\"login_id\": \"a\\\"b\",\"password\": \"c\\\\d\"}}";
  api(QStringLiteral("login?x=1&y=%2F"), "POST", body,
      {{"X-Second", "2"}, {"X-First", "1"}, {"Content-Type", "application/json"}});
  api(QStringLiteral("users/a%2Fb"), "GET", {}, session(QStringLiteral("s1")));
  send(sim.apiUrl().chopped(4) + QStringLiteral("sim/state"), "GET"); // control requests are not logged

  const QList<RecordedRequest> log = sim.requests();
  ASSERT_EQ(log.size(), 2);
  EXPECT_EQ(log[0].method, "POST");
  EXPECT_EQ(log[0].path, u"/api/login");
  EXPECT_EQ(log[0].query, u"x=1&y=%2F");
  EXPECT_EQ(log[0].body, body);
  EXPECT_EQ(log[0].header("x-first"), "1");
  EXPECT_EQ(log[0].header("CONTENT-TYPE"), "application/json");
  EXPECT_FALSE(log[0].hasHeader("bs-session-id"));
  qsizetype second = -1, first = -1;
  for (qsizetype i = 0; i < log[0].headers.size(); ++i) {
    if (log[0].headers[i].first == "X-Second")
      second = i;
    if (log[0].headers[i].first == "X-First")
      first = i;
  }
  EXPECT_GE(second, 0);
  EXPECT_LT(second, first);

  EXPECT_EQ(log[1].method, "GET");
  EXPECT_EQ(log[1].path, u"/api/users/a%2Fb"); // kept as sent
  EXPECT_EQ(log[1].header("bs-session-id"), "s1");
  EXPECT_TRUE(log[1].body.isEmpty());

  sim.clearRequests();
  EXPECT_TRUE(sim.requests().isEmpty());
}

TEST_F(Rest, CredentialsCanBeSetWithQuoteAndBackslash) {
  sim.setAdminCredentials(QStringLiteral("op\"1"), QStringLiteral("p\\w\"d"));
  const Reply ok = api(QStringLiteral("login"), "POST",
                       "{\"User\": {\"login_id\": \"op\\\"1\",\"password\": \"p\\\\w\\\"d\"}}");
  EXPECT_EQ(ok.status, 200);
  EXPECT_FALSE(ok.header("bs-session-id").isEmpty());
}

TEST(SimulatorLifecycle, StartStopAndStartAgain) {
  Simulator sim;
  const quint16 port = sim.start();
  EXPECT_NE(port, 0);
  EXPECT_EQ(sim.apiUrl(),
            QStringLiteral("http://127.0.0.1:") + QString::number(port) + QStringLiteral("/api/"));
  EXPECT_THROW(sim.start(), Exception); // already listening

  Simulator other;
  EXPECT_THROW(other.start({}, port), Exception); // port taken

  sim.stop();
  EXPECT_EQ(
      send(QStringLiteral("http://127.0.0.1:") + QString::number(port) + QStringLiteral("/api/login"), "POST")
          .status,
      0);
  sim.start({}, port);
  EXPECT_EQ(send(sim.apiUrl() + QStringLiteral("login"), "POST").status, 400);
}

TEST(SimulatorLifecycle, BindsOnlyToLoopbackByDefault) {
  Simulator sim;
  sim.start();
  EXPECT_EQ(sim.hostAddress(), u"127.0.0.1");
  EXPECT_THROW(sim.start({}, 0, QStringLiteral("not an address")), Exception);
}

TEST(SimulatorLifecycle, ServesIpv6Loopback) {
  Simulator sim;
  try {
    sim.start({}, 0, QStringLiteral("::1"));
  } catch (const Exception &e) {
    GTEST_SKIP() << "no IPv6 loopback here: " << e.what();
  }
  EXPECT_EQ(sim.hostAddress(), u"[::1]");
  EXPECT_TRUE(sim.apiUrl().startsWith(u"http://[::1]:"));
  EXPECT_FALSE(login(sim).isEmpty());
}

} // namespace
