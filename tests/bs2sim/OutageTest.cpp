// What a real server and network do to a client that stays connected: sessions that end, a
// half-open WebSocket, a restart that refuses connections for a while, a cut without a close frame.
#include "TestClient.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QJsonArray>
#include <QTcpSocket>

using namespace bs2sim;
using namespace bs2sim::test;

namespace {

class Outage : public ::testing::Test {
public: // the cases' lambdas steer the fixture
  void SetUp() override { sim.start(); }
  Reply user(const QString &session) {
    return send(sim.apiUrl() + QStringLiteral("users/2"), "GET", {}, bs2sim::test::session(session));
  }
  Reply control(const QString &path) {
    return send(sim.apiUrl().chopped(4) + QStringLiteral("sim/") + path, "POST");
  }
  // A socket whose session started its feed.
  void connectFeed(FeedClient &client) {
    const QString id = login(sim);
    ASSERT_TRUE(client.open(sim, sim.wsUrl())) << client.errorText.toStdString();
    client.socket().sendTextMessage(QStringLiteral("bs-session-id=") + id);
    ASSERT_TRUE(sim.waitFor(
        [&] { return sim.webSocketTextsReceived().contains(QStringLiteral("bs-session-id=") + id); }, 5000));
    ASSERT_EQ(send(sim.apiUrl() + QStringLiteral("events/start"), "POST", "{}", session(id)).status, 200);
  }
  static void expectLoginRequired(const Reply &reply) {
    EXPECT_EQ(reply.status, 401);
    const QJsonObject response = object(reply.body)[u"Response"].toObject();
    EXPECT_EQ(response[u"code"].toString(), u"10");
    EXPECT_EQ(response[u"message"].toString(), u"Login required.");
  }
  // A plain TCP connection to the simulator's port: true when it was accepted.
  bool accepts() {
    QTcpSocket tcp;
    tcp.connectToHost(QStringLiteral("127.0.0.1"), sim.port());
    return tcp.waitForConnected(5000);
  }
  Simulator sim;
};

TEST_F(Outage, EndingEverySessionAnswersLoginRequiredUntilTheNextLogin) {
  const struct {
    const char *how;
    std::function<void(Outage &)> end;
  } cases[] = {
      {"through the API", [](Outage &t) { t.sim.endSessions(); }},
      {"through the control channel",
       [](Outage &t) { EXPECT_EQ(t.control(QStringLiteral("end-sessions")).status, 200); }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.how);
    FeedClient client;
    connectFeed(client);
    const QString id = login(sim);
    ASSERT_EQ(user(id).status, 200);
    c.end(*this);
    expectLoginRequired(user(id));
    // The feeds of the ended sessions stop with them; the sockets stay open.
    EXPECT_EQ(sim.startedFeeds(), 0);
    EXPECT_EQ(sim.openWebSockets(), 1);
    EXPECT_EQ(user(login(sim)).status, 200);
    client.socket().abort();
    ASSERT_TRUE(sim.waitFor([&] { return sim.openWebSockets() == 0; }, 5000));
  }
}

TEST_F(Outage, ASessionLifetimeEndsSessionsAfterTheirLogin) {
  const QString before = login(sim);
  sim.setSessionLifetime(200);
  const QString id = login(sim);
  ASSERT_EQ(user(id).status, 200) << "a fresh session works";
  Reply reply;
  ASSERT_TRUE(sim.waitFor([&] { return (reply = user(id)).status == 401; }, 10000));
  expectLoginRequired(reply);
  // Sessions opened before the option keep theirs; 0 switches it off again.
  EXPECT_EQ(user(before).status, 200);
  EXPECT_EQ(control(QStringLiteral("session-lifetime?ms=0")).status, 200);
  EXPECT_EQ(control(QStringLiteral("session-lifetime?ms=soon")).status, 400);
}

TEST_F(Outage, AHalfOpenSocketAnswersNoPingAndGetsNoEventsButStaysConnected) {
  FeedClient deaf;
  connectFeed(deaf);
  sim.stopAnsweringPings();
  FeedClient healthy;
  connectFeed(healthy);

  int deafPongs = 0, healthyPongs = 0;
  QObject::connect(&deaf.socket(), &QWebSocket::pong, [&] { ++deafPongs; });
  QObject::connect(&healthy.socket(), &QWebSocket::pong, [&] { ++healthyPongs; });
  deaf.socket().ping("are you there");
  healthy.socket().ping("are you there");
  sim.pushText(QStringLiteral("marker"));
  // Both pings and the marker went out together: what the half-open socket would get is here by now.
  ASSERT_TRUE(sim.waitFor([&] { return healthyPongs == 1 && healthy.messages.size() == 1; }, 5000));
  EXPECT_EQ(deafPongs, 0);
  EXPECT_TRUE(deaf.messages.isEmpty());
  EXPECT_FALSE(deaf.disconnected);
  EXPECT_EQ(deaf.socket().state(), QAbstractSocket::ConnectedState);
  EXPECT_EQ(sim.openWebSockets(), 2);
  EXPECT_EQ(sim.startedFeeds(), 1);
  EXPECT_EQ(control(QStringLiteral("half-open")).status, 200);
}

TEST_F(Outage, RefusedConnectionsComeBackOnTheSamePort) {
  const struct {
    const char *how;
    std::function<void(Outage &)> refuse;
  } cases[] = {
      {"through the API", [](Outage &t) { t.sim.refuseConnections(300); }},
      {"through the control channel",
       [](Outage &t) {
         EXPECT_EQ(t.control(QStringLiteral("refuse?ms=300")).status, 200);
         ASSERT_TRUE(t.sim.waitFor([&] { return t.sim.isRefusingConnections(); }, 5000));
       }},
  };
  const quint16 port = sim.port();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.how);
    c.refuse(*this);
    EXPECT_FALSE(accepts());
    EXPECT_EQ(send(sim.apiUrl() + QStringLiteral("login"), "POST", "{}").status, 0);
    ASSERT_TRUE(sim.waitFor([&] { return !sim.isRefusingConnections(); }, 10000));
    EXPECT_EQ(sim.port(), port);
    EXPECT_TRUE(accepts());
    EXPECT_EQ(user(login(sim)).status, 200);
  }
  EXPECT_EQ(control(QStringLiteral("refuse")).status, 400);
}

TEST_F(Outage, AbortingCutsTheWebSocketsWithoutAClosingHandshake) {
  FeedClient cut, closed;
  connectFeed(cut);
  sim.abortWebSockets();
  ASSERT_TRUE(sim.waitFor([&] { return cut.disconnected; }, 5000));
  // No close frame came: no reason, unlike the normal close.
  EXPECT_TRUE(cut.socket().closeReason().isEmpty());
  ASSERT_TRUE(sim.waitFor([&] { return sim.openWebSockets() == 0; }, 5000));

  connectFeed(closed);
  EXPECT_EQ(control(QStringLiteral("abort")).status, 200);
  ASSERT_TRUE(sim.waitFor([&] { return closed.disconnected; }, 5000));
  EXPECT_TRUE(closed.socket().closeReason().isEmpty());
}

TEST_F(Outage, TheNormalCloseStillSaysWhy) {
  FeedClient client;
  connectFeed(client);
  sim.closeWebSockets();
  ASSERT_TRUE(sim.waitFor([&] { return client.disconnected; }, 5000));
  EXPECT_EQ(client.socket().closeReason(), u"closed by the simulator");
}

} // namespace

namespace {

// The log rows of one device between two moments, oldest first.
QJsonArray loggedBetween(Simulator &sim, const QString &session, const QString &device, const QDateTime &from,
                         const QDateTime &to) {
  const QByteArray body =
      R"({"Query":{"limit":100,"conditions":[{"column":"datetime","operator":3,"values":[")" +
      from.toString(Qt::ISODateWithMs).toUtf8() + R"(",")" + to.toString(Qt::ISODateWithMs).toUtf8() +
      R"("]},{"column":"device_id","operator":0,"values":[")" + device.toUtf8() +
      R"("]}],"orders":[{"column":"datetime","descending":false}]}})";
  const Reply reply =
      send(sim.apiUrl() + QStringLiteral("events/search"), "POST", body, bs2sim::test::session(session));
  EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
  return object(reply.body)[u"EventCollection"][u"rows"].toArray();
}

// The log rows of one device within a minute either side of now.
QJsonArray loggedNow(Simulator &sim, const QString &session, const QString &device) {
  const QDateTime now = QDateTime::currentDateTimeUtc();
  return loggedBetween(sim, session, device, now.addSecs(-60), now.addSecs(60));
}

} // namespace

TEST_F(Outage, PunchesMadeWhileNobodyListensAreInTheEventLog) {
  FeedClient client;
  connectFeed(client);
  const QString id = login(sim);
  const QString device = sim.deviceIds().value(1);
  sim.logEvent(sim.punchEventFor(QStringLiteral("2"), device));
  EXPECT_EQ(control(QStringLiteral("log-event?device=") + device + QStringLiteral("&user=3")).status, 200);
  // Logged only: the feed's socket got nothing (a marker pushed after them arrives first).
  sim.pushText(QStringLiteral("marker"));
  ASSERT_TRUE(sim.waitFor([&] { return !client.messages.isEmpty(); }, 5000));
  EXPECT_EQ(client.messages, QStringList{QStringLiteral("marker")});

  const QJsonArray rows = loggedNow(sim, id, device);
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0][u"user_id"][u"user_id"].toString(), u"2");
  EXPECT_EQ(rows[1][u"user_id"][u"user_id"].toString(), u"3");

  // Not an event message: refused, nothing logged.
  EXPECT_EQ(send(sim.apiUrl().chopped(4) + QStringLiteral("sim/log-event"), "POST", "{}").status, 400);
  EXPECT_THROW(sim.logEvent("{\"Other\": {}}"), Exception);
  EXPECT_EQ(loggedNow(sim, id, device).size(), 2);
}

TEST_F(Outage, AFedPunchIsLoggedUnlessToldNotTo) {
  FeedClient client;
  connectFeed(client);
  const QString id = login(sim);
  const QString device = sim.deviceIds().value(2);
  EXPECT_EQ(control(QStringLiteral("event?device=") + device + QStringLiteral("&user=2")).status, 200);
  EXPECT_EQ(control(QStringLiteral("event?device=") + device + QStringLiteral("&user=3&log=0")).status, 200);
  ASSERT_TRUE(sim.waitFor([&] { return client.messages.size() == 2; }, 5000));

  // Only the first is in the log, under the id the feed sent.
  const QJsonArray rows = loggedNow(sim, id, device);
  ASSERT_EQ(rows.size(), 1);
  const QJsonObject fed = object(client.messages[0].toUtf8())[u"Event"].toObject();
  EXPECT_EQ(rows[0][u"user_id"][u"user_id"].toString(), u"2");
  EXPECT_EQ(rows[0][u"id"].toString(), fed[u"id"].toString());
}

TEST_F(Outage, EventLogIdsCountFromOneInEachMonth) {
  const QString id = login(sim);
  const QString device = sim.deviceIds().value(0);
  const auto at = [](const char *iso) { return QDateTime::fromString(QLatin1String(iso), Qt::ISODate); };
  // One table per month: the ids restart, the running index does not.
  sim.logEvent(sim.punchEventFor(QStringLiteral("2"), device, 4867, at("2027-01-31T23:59:00Z")));
  sim.logEvent(sim.punchEventFor(QStringLiteral("3"), device, 4867, at("2027-02-01T00:00:00Z")));
  EXPECT_EQ(control(QStringLiteral("log-event?device=") + device +
                    QStringLiteral("&user=5&at=2027-02-01T00:01:00.000Z"))
                .status,
            200);
  EXPECT_EQ(control(QStringLiteral("log-event?device=") + device + QStringLiteral("&at=yesterday")).status,
            400);

  const QJsonArray rows =
      loggedBetween(sim, id, device, at("2027-01-01T00:00:00Z"), at("2027-03-01T00:00:00Z"));
  ASSERT_EQ(rows.size(), 3);
  QStringList ids, users;
  for (const QJsonValue &row : rows) {
    ids.append(row[u"id"].toString());
    users.append(row[u"user_id"][u"user_id"].toString());
  }
  EXPECT_EQ(ids, (QStringList{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("2")}));
  EXPECT_EQ(users, (QStringList{QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("5")}));
  EXPECT_EQ(rows[0][u"datetime"].toString(), u"2027-01-31T23:59:00.00Z");
  EXPECT_LT(rows[0][u"index"].toString().toLongLong(), rows[1][u"index"].toString().toLongLong());
  EXPECT_LT(rows[1][u"index"].toString().toLongLong(), rows[2][u"index"].toString().toLongLong());
  // The built-in log's own month goes on from its 24 events.
  sim.logEvent(sim.punchEventFor(QStringLiteral("2"), device, 4867, at("2026-12-31T12:00:00Z")));
  const QJsonArray december =
      loggedBetween(sim, id, device, at("2026-12-31T00:00:00Z"), at("2027-01-01T00:00:00Z"));
  ASSERT_EQ(december.size(), 1);
  EXPECT_EQ(december[0][u"id"].toString(), u"25");
}

TEST_F(Outage, ARestartCutsEverythingAndComesBackOnTheSamePort) {
  FeedClient client;
  connectFeed(client);
  const QString id = login(sim);
  // A REST connection kept alive across requests, as the client's HTTP layer keeps them.
  QTcpSocket kept;
  kept.connectToHost(QStringLiteral("127.0.0.1"), sim.port());
  ASSERT_TRUE(kept.waitForConnected(5000));
  kept.write("GET /api/users/2 HTTP/1.1\r\nHost: 127.0.0.1\r\nbs-session-id: " + id.toUtf8() + "\r\n\r\n");
  ASSERT_TRUE(sim.waitFor([&] { return kept.bytesAvailable() > 0; }, 5000));
  kept.readAll();
  bool keptCut = false;
  QObject::connect(&kept, &QTcpSocket::disconnected, [&] { keptCut = true; });

  const quint16 port = sim.port();
  sim.restart(300);
  ASSERT_TRUE(sim.waitFor([&] { return client.disconnected && keptCut; }, 5000));
  EXPECT_TRUE(client.socket().closeReason().isEmpty()) << "no close frame";
  ASSERT_TRUE(sim.waitFor([&] { return !sim.isRefusingConnections(); }, 10000));
  EXPECT_EQ(sim.port(), port);
  expectLoginRequired(user(id));
  EXPECT_EQ(user(login(sim)).status, 200);
  EXPECT_EQ(control(QStringLiteral("restart")).status, 400);
}
