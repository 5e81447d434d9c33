// The "/wsapi" event feed: session text, events/start, delivery, frames, closing.
#include "TestClient.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QJsonDocument>

using namespace bs2sim;
using namespace bs2sim::test;

namespace {

class Feed : public ::testing::Test {
protected:
  void SetUp() override { sim.start(); }

  // A socket that has sent its session text; the feed is started only when asked.
  QString connect(FeedClient &client, bool startFeed) {
    const QString id = login(sim);
    EXPECT_TRUE(client.open(sim, sim.wsUrl())) << client.errorText.toStdString();
    client.socket().sendTextMessage(QStringLiteral("bs-session-id=") + id);
    EXPECT_TRUE(sim.waitFor(
        [&] { return sim.webSocketTextsReceived().contains(QStringLiteral("bs-session-id=") + id); }, 5000));
    if (startFeed) {
      EXPECT_EQ(send(sim.apiUrl() + QStringLiteral("events/start"), "POST", "{}", session(id)).status, 200);
    }
    return id;
  }

  Simulator sim;
};

TEST_F(Feed, EventsReachOnlySocketsWhoseSessionStartedTheFeed) {
  FeedClient started, idle, silent;
  connect(started, true);
  connect(idle, false);
  ASSERT_TRUE(silent.open(sim, sim.wsUrl())); // never names a session
  EXPECT_EQ(sim.openWebSockets(), 3);
  EXPECT_EQ(sim.startedFeeds(), 1);

  const QByteArray event = punchEvent(QStringLiteral("2"), QStringLiteral("541530001"));
  sim.pushEvent(event);
  ASSERT_TRUE(sim.waitFor([&] { return !started.messages.isEmpty(); }, 5000));
  EXPECT_EQ(started.messages, QStringList{QString::fromUtf8(event)});
  // A later message overtaking nothing: whatever idle or silent got would be here by now.
  sim.pushText(QStringLiteral("marker"));
  ASSERT_TRUE(sim.waitFor([&] { return started.messages.size() == 2; }, 5000));
  EXPECT_TRUE(idle.messages.isEmpty());
  EXPECT_TRUE(silent.messages.isEmpty());
}

TEST_F(Feed, NothingArrivesBeforeEventsStartOrAfterEventsStop) {
  FeedClient client;
  const QString id = connect(client, false);
  sim.pushText(QStringLiteral("too early"));
  EXPECT_EQ(send(sim.apiUrl() + QStringLiteral("events/start"), "POST", "{}", session(id)).status, 200);
  sim.pushText(QStringLiteral("on time"));
  ASSERT_TRUE(sim.waitFor([&] { return !client.messages.isEmpty(); }, 5000));
  EXPECT_EQ(client.messages, QStringList{QStringLiteral("on time")});

  EXPECT_EQ(send(sim.apiUrl() + QStringLiteral("events/stop"), "POST", "{}", session(id)).status, 200);
  EXPECT_EQ(sim.startedFeeds(), 0);
  sim.pushText(QStringLiteral("too late"));
  EXPECT_EQ(send(sim.apiUrl() + QStringLiteral("events/start"), "POST", "{}", session(id)).status, 200);
  sim.pushText(QStringLiteral("again"));
  ASSERT_TRUE(sim.waitFor([&] { return client.messages.size() == 2; }, 5000));
  EXPECT_EQ(client.messages.last(), u"again");

  // Logging out ends the session and its feed.
  send(sim.apiUrl() + QStringLiteral("logout"), "POST", {}, session(id));
  EXPECT_EQ(sim.startedFeeds(), 0);
}

TEST_F(Feed, FirstTextMustNameTheSession) {
  FeedClient client;
  const QString id = login(sim);
  ASSERT_TRUE(client.open(sim, sim.wsUrl()));
  client.socket().sendTextMessage(QStringLiteral("hello"));
  client.socket().sendTextMessage(QStringLiteral("bs-session-id=") + id); // too late to count
  ASSERT_TRUE(sim.waitFor([&] { return sim.webSocketTextsReceived().size() == 2; }, 5000));
  EXPECT_EQ(sim.webSocketTextsReceived(),
            (QStringList{QStringLiteral("hello"), QStringLiteral("bs-session-id=") + id}));
  send(sim.apiUrl() + QStringLiteral("events/start"), "POST", "{}", session(id));
  EXPECT_EQ(sim.startedFeeds(), 0);
}

TEST_F(Feed, SmallFramesStillMakeOneMessage) {
  FeedClient client;
  connect(client, true);
  sim.setOutgoingFrameSize(16);
  const QByteArray event = punchEvent(QStringLiteral("3"), QStringLiteral("541530002"));
  sim.pushEvent(event);
  ASSERT_TRUE(sim.waitFor([&] { return !client.messages.isEmpty(); }, 5000));
  EXPECT_EQ(client.messages, QStringList{QString::fromUtf8(event)});
  EXPECT_EQ(client.frames.size(), (event.size() + 15) / 16);
  EXPECT_EQ(client.frames.join(QString()), QString::fromUtf8(event));

  // Sockets that connect later get the same frame size.
  FeedClient later;
  connect(later, true);
  sim.pushText(QStringLiteral("0123456789abcdefXYZ"));
  ASSERT_TRUE(sim.waitFor([&] { return !later.messages.isEmpty(); }, 5000));
  EXPECT_EQ(later.frames, (QStringList{QStringLiteral("0123456789abcdef"), QStringLiteral("XYZ")}));
}

TEST_F(Feed, CloseWebSocketsEndsEveryConnection) {
  FeedClient a, b;
  connect(a, true);
  connect(b, false);
  sim.closeWebSockets();
  ASSERT_TRUE(sim.waitFor([&] { return a.disconnected && b.disconnected; }, 5000));
  ASSERT_TRUE(sim.waitFor([&] { return sim.openWebSockets() == 0; }, 5000));
  EXPECT_EQ(a.socket().closeCode(), QWebSocketProtocol::CloseCodeNormal);
  EXPECT_EQ(sim.startedFeeds(), 0);
}

TEST_F(Feed, StoppingTheServerDropsSockets) {
  FeedClient client;
  connect(client, true);
  sim.stop();
  EXPECT_TRUE(sim.waitFor([&] { return client.disconnected; }, 5000));
}

TEST_F(Feed, RestartsCleanlyAfterClientsLeave) {
  for (int round = 0; round < 5; ++round) {
    FeedClient client;
    connect(client, true);
    client.socket().close();
    ASSERT_TRUE(sim.waitFor([&] { return sim.openWebSockets() == 0; }, 5000));
    sim.stop();
    sim.start();
  }
  FeedClient client;
  connect(client, true);
  EXPECT_EQ(sim.startedFeeds(), 1);
}

TEST_F(Feed, OnlyWsapiUpgrades) {
  FeedClient client;
  EXPECT_FALSE(client.open(sim, sim.wsUrl().replace(QStringLiteral("/wsapi"), QStringLiteral("/other"))));
  EXPECT_EQ(sim.openWebSockets(), 0);
}

TEST_F(Feed, PunchEventHasTheShapeTheViewerReads) {
  const QJsonObject person =
      object(sim.punchEventFor(QStringLiteral("20"), QStringLiteral("541530003"), 4865))[u"Event"].toObject();
  EXPECT_EQ(person[u"event_type_id"][u"code"].toString(), u"4865");
  EXPECT_EQ(person[u"device_id"][u"id"].toString(), u"541530003");
  EXPECT_EQ(person[u"device_id"][u"name"].toString(), u"Office Floor 2");
  EXPECT_EQ(person[u"user_id"][u"user_id"].toString(), u"20");
  EXPECT_EQ(person[u"user_id"][u"name"].toString(), QStringLiteral("N\u00faria Ferrer"));
  EXPECT_TRUE(QDateTime::fromString(person[u"datetime"].toString(), Qt::ISODateWithMs).isValid());

  const QJsonObject device = object(punchEvent({}, QStringLiteral("7"), 20480))[u"Event"].toObject();
  EXPECT_FALSE(device.contains(u"user_id"));
  EXPECT_EQ(device[u"event_type_id"][u"code"].toString(), u"20480");
}

TEST_F(Feed, DemoModePunchesFixtureUsersAtFixtureDevices) {
  FeedClient client;
  connect(client, true);
  sim.setDemoMode(10);
  ASSERT_TRUE(sim.waitFor([&] { return client.messages.size() >= 3; }, 5000));
  sim.setDemoMode(0);
  for (const QString &message : client.messages) {
    const QJsonObject event = object(message.toUtf8())[u"Event"].toObject();
    EXPECT_TRUE(sim.userIds().contains(event[u"user_id"][u"user_id"].toString()));
    EXPECT_TRUE(sim.deviceIds().contains(event[u"device_id"][u"id"].toString()));
    EXPECT_FALSE(event[u"device_id"][u"name"].toString().isEmpty());
  }
}

} // namespace
