// What tests and people steer: canned failures, malformed bodies, delays, and the "/sim/" channel.
#include "TestClient.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <memory>

using namespace bs2sim;
using namespace bs2sim::test;

namespace {

class Controls : public ::testing::Test {
protected:
  void SetUp() override {
    sim.start();
    id = login(sim);
  }
  Reply user() { return send(sim.apiUrl() + QStringLiteral("users/2"), "GET", {}, session(id)); }
  Reply control(const QString &path, const QByteArray &body = {}, const QByteArray &method = "POST") {
    return send(sim.apiUrl().chopped(4) + QStringLiteral("sim/") + path, method, body);
  }
  // A GET of users/2 sent without waiting for its reply; null unless it reached the server.
  std::unique_ptr<QNetworkReply> userNotAwaited(QNetworkAccessManager &manager) {
    QNetworkRequest request(QUrl(sim.apiUrl() + QStringLiteral("users/2")));
    request.setRawHeader("bs-session-id", id.toUtf8());
    const qsizetype before = sim.requests().size();
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    if (!sim.waitFor([&] { return sim.requests().size() > before; }, 10000))
      return nullptr;
    return reply;
  }
  // Whether such a reply comes, with status 200, within a bound far below the tests' holds.
  static bool answered(QNetworkReply &reply) {
    QEventLoop loop;
    QObject::connect(&reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    if (!reply.isFinished())
      loop.exec();
    return reply.isFinished() && reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
  }
  bool isJson(const QByteArray &body) {
    QJsonParseError error;
    QJsonDocument::fromJson(body, &error);
    return error.error == QJsonParseError::NoError;
  }
  Simulator sim;
  QString id;
};

TEST_F(Controls, FailNextAnswersTheGivenStatusCountTimes) {
  sim.failNext(500, {}, 2);
  for (int i = 0; i < 2; ++i) {
    const Reply failed = user();
    EXPECT_EQ(failed.status, 500);
    const QJsonObject response = object(failed.body)[u"Response"].toObject();
    EXPECT_EQ(response[u"code"].toString(), u"500");
    EXPECT_EQ(response[u"message"].toString(), u"Simulated failure");
  }
  EXPECT_EQ(user().status, 200);
}

TEST_F(Controls, FailNextWithABodySendsExactlyThatBody) {
  const QByteArray body = R"({"Response": {"code": "0"}, "Response": {"code": "99"}})";
  sim.failNext(200, body);
  const Reply reply = user();
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, body);
  // A failure replaces the endpoint: a canned login reply hands out no session.
  sim.failNext(401, R"({"Response": {"code": "20", "message": "no"}})");
  const Reply refused = send(sim.apiUrl() + QStringLiteral("login"), "POST", "{}");
  EXPECT_EQ(refused.status, 401);
  EXPECT_TRUE(refused.header("bs-session-id").isEmpty());
}

TEST_F(Controls, FailNextCanSendNoBodyOrAskForAWait) {
  // What a proxy or gateway in front of the server answers: no body, no content type.
  sim.failNext(CannedReply{401, {}, true, {}});
  const Reply bare = user();
  EXPECT_EQ(bare.status, 401);
  EXPECT_TRUE(bare.body.isEmpty());
  EXPECT_TRUE(bare.header("Content-Type").isEmpty());
  EXPECT_EQ(bare.header("Content-Length"), "0");

  sim.failNext(CannedReply{429, {}, false, "30"}, 2);
  for (int i = 0; i < 2; ++i) {
    const Reply busy = user();
    EXPECT_EQ(busy.status, 429);
    EXPECT_EQ(busy.header("Retry-After"), "30");
    EXPECT_EQ(object(busy.body)[u"Response"][u"code"].toString(), u"429");
  }
  EXPECT_TRUE(user().header("Retry-After").isEmpty());

  // The same through the channel.
  EXPECT_EQ(control(QStringLiteral("fail?status=401&empty=1")).status, 200);
  EXPECT_TRUE(user().body.isEmpty());
  EXPECT_EQ(
      control(QStringLiteral("fail?status=503&retry-after=Wed,%2021%20Oct%202037%2007:28:00%20GMT")).status,
      200);
  const Reply dated = user();
  EXPECT_EQ(dated.status, 503);
  EXPECT_EQ(dated.header("Retry-After"), "Wed, 21 Oct 2037 07:28:00 GMT");
  EXPECT_EQ(control(QStringLiteral("fail?status=401&empty=1"), "{}").status, 400); // a body and none
  EXPECT_EQ(user().status, 200);
}

TEST_F(Controls, MalformNextBreaksTheBodyButKeepsTheStatus) {
  sim.malformNext(1);
  const Reply broken = user();
  EXPECT_EQ(broken.status, 200);
  EXPECT_FALSE(broken.body.isEmpty());
  EXPECT_FALSE(isJson(broken.body));
  EXPECT_TRUE(isJson(user().body));
}

TEST_F(Controls, FailFeedStartsRefusesOnlyTheFeedsStart) {
  const auto start = [&] {
    return send(sim.apiUrl() + QStringLiteral("events/start"), "POST", "{}", session(id));
  };
  sim.failFeedStarts(1);
  EXPECT_EQ(user().status, 200); // other requests are not touched and do not use it up
  const Reply refused = start();
  EXPECT_EQ(refused.status, 400);
  EXPECT_NE(object(refused.body)[u"Response"].toObject()[u"code"].toString(), u"0");
  EXPECT_EQ(start().status, 200);
  // The same through the channel.
  EXPECT_EQ(control(QStringLiteral("fail-feed-start?count=1")).status, 200);
  EXPECT_EQ(start().status, 400);
  EXPECT_EQ(start().status, 200);
}

TEST_F(Controls, ReplyDelayHoldsEveryReplyWithoutBlockingTheFeed) {
  constexpr int kDelayMs = 300;
  sim.setReplyDelay(kDelayMs);
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(user().status, 200);
  EXPECT_GE(clock.elapsed(), kDelayMs);

  // A reply held far longer than the test runs: while it waits the server still answers the control
  // calls of this thread, and lowering the delay lets it go at once.
  constexpr int kHeldMs = 120000;
  sim.setReplyDelay(kHeldMs);
  QNetworkAccessManager manager;
  clock.restart();
  const std::unique_ptr<QNetworkReply> held = userNotAwaited(manager);
  ASSERT_NE(held, nullptr);
  sim.pushText(QStringLiteral("not blocked"));
  sim.setReplyDelay(0);
  EXPECT_TRUE(answered(*held));
  EXPECT_LT(clock.elapsed(), kHeldMs);
  clock.restart();
  EXPECT_EQ(user().status, 200);
  EXPECT_LT(clock.elapsed(), kHeldMs);
}

TEST(ControlsTeardown, StoppingWithAReplyStillWaitingNeitherHangsNorCrashes) {
  auto sim = std::make_unique<Simulator>();
  sim->start();
  sim->setReplyDelay(60000);
  QNetworkAccessManager manager;
  QNetworkReply *reply = manager.post(QNetworkRequest(QUrl(sim->apiUrl() + QStringLiteral("login"))), "{}");
  ASSERT_TRUE(sim->waitFor([&] { return sim->requests().size() == 1; }, 5000));

  QElapsedTimer clock;
  clock.start();
  sim.reset();
  // Far below the reply's 60 s hold, so the stop did not wait it out; wide for a loaded machine.
  EXPECT_LT(clock.elapsed(), 30000);
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  QTimer::singleShot(5000, &loop, &QEventLoop::quit);
  if (!reply->isFinished())
    loop.exec();
  EXPECT_TRUE(reply->isFinished());
  EXPECT_NE(reply->error(), QNetworkReply::NoError); // the connection went away unanswered
  delete reply;
}

TEST_F(Controls, ChannelInjectsEventsAndText) {
  FeedClient client;
  ASSERT_TRUE(client.open(sim, sim.wsUrl()));
  client.socket().sendTextMessage(QStringLiteral("bs-session-id=") + id);
  ASSERT_TRUE(sim.waitFor([&] { return !sim.webSocketTextsReceived().isEmpty(); }, 5000));
  send(sim.apiUrl() + QStringLiteral("events/start"), "POST", "{}", session(id));

  const Reply made = control(QStringLiteral("event?user=5&device=541530006&code=4865"));
  EXPECT_EQ(made.status, 200);
  EXPECT_EQ(object(made.body)[u"delivered"].toInt(), 1);
  EXPECT_EQ(control(QStringLiteral("event"), R"({"Event": {"id": "1"}})").status, 200);
  EXPECT_EQ(control(QStringLiteral("text"), "raw {text").status, 200);
  ASSERT_TRUE(sim.waitFor([&] { return client.messages.size() == 3; }, 5000));

  const QJsonObject event = object(client.messages[0].toUtf8())[u"Event"].toObject();
  EXPECT_EQ(event[u"user_id"][u"name"].toString(), u"Pere Roca");
  EXPECT_EQ(event[u"device_id"][u"name"].toString(), u"Canteen Reader");
  EXPECT_EQ(event[u"event_type_id"][u"code"].toString(), u"4865");
  EXPECT_EQ(client.messages[1], QStringLiteral(R"({"Event": {"id": "1"}})"));
  EXPECT_EQ(client.messages[2], u"raw {text");

  EXPECT_EQ(control(QStringLiteral("close")).status, 200);
  EXPECT_TRUE(sim.waitFor([&] { return client.disconnected; }, 5000));
}

TEST_F(Controls, ChannelSteersTheRestReplies) {
  EXPECT_EQ(control(QStringLiteral("fail?status=503&count=1"), R"({"x": 1})").status, 200);
  const Reply failed = user();
  EXPECT_EQ(failed.status, 503);
  EXPECT_EQ(failed.body, R"({"x": 1})");
  EXPECT_EQ(control(QStringLiteral("malform")).status, 200);
  EXPECT_FALSE(isJson(user().body));

  sim.clearRequests();
  user();
  const Reply log = control(QStringLiteral("requests"), {}, "GET");
  const QJsonArray all = QJsonDocument::fromJson(log.body).array();
  ASSERT_EQ(all.size(), 1);
  EXPECT_EQ(all[0][u"path"].toString(), u"/api/users/2");
  EXPECT_EQ(control(QStringLiteral("requests"), {}, "DELETE").status, 200);
  EXPECT_TRUE(sim.requests().isEmpty());
}

TEST_F(Controls, ChannelRefusesBadArguments) {
  const struct {
    QString path;
    QByteArray body;
    int status;
  } cases[] = {
      {QStringLiteral("fail"), {}, 400},            // no status
      {QStringLiteral("fail?status=abc"), {}, 400}, // not a number
      {QStringLiteral("fail?status=99"), {}, 400},  // not an HTTP status
      {QStringLiteral("delay?ms=-1"), {}, 400},
      {QStringLiteral("frame-size?bytes=0"), {}, 400},
      {QStringLiteral("event"), {}, 400}, // neither body nor device
      {QStringLiteral("event"), "not json", 400},
      {QStringLiteral("nothing"), {}, 404},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    EXPECT_EQ(control(c.path, c.body).status, c.status);
  }
  EXPECT_EQ(control(QStringLiteral("state"), {}, "POST").status, 405);
  EXPECT_EQ(user().status, 200); // nothing was queued by the refused calls
}

} // namespace

TEST_F(Controls, RepliesCarryTheServersClockAndItsEventsAreDatedByIt) {
  const auto replyDate = [&] {
    const QByteArray date = user().header("Date");
    return QDateTime::fromString(
        QString::fromLatin1(date).replace(QStringLiteral(" GMT"), QStringLiteral(" +0000")), Qt::RFC2822Date);
  };
  const struct {
    const char *what;
    qint64 offsetMs;
  } cases[] = {{"the same clock", 0}, {"an hour ahead", 3600000}, {"a day behind", -86400000}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(control(QStringLiteral("clock?offset-ms=") + QString::number(c.offsetMs)).status, 200);
    const QDateTime expected = QDateTime::currentDateTimeUtc().addMSecs(c.offsetMs);
    const QDateTime date = replyDate();
    ASSERT_TRUE(date.isValid());
    EXPECT_LE(std::abs(date.msecsTo(expected)), 5000);
    const QJsonObject event =
        object(sim.punchEventFor(QStringLiteral("2"), sim.deviceIds().value(0)))[u"Event"].toObject();
    const QDateTime dated = QDateTime::fromString(event[u"datetime"].toString(), Qt::ISODateWithMs);
    EXPECT_LE(std::abs(dated.msecsTo(expected)), 5000);
  }
  EXPECT_EQ(control(QStringLiteral("clock?offset-ms=soon")).status, 400);
}

TEST_F(Controls, APathDelayHoldsOnlyThatPath) {
  constexpr int kDelayMs = 300;
  ASSERT_EQ(
      control(QStringLiteral("delay?ms=") + QString::number(kDelayMs) + QStringLiteral("&path=/api/users/2"))
          .status,
      200);
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(user().status, 200);
  EXPECT_GE(clock.elapsed(), kDelayMs);

  // Held far longer than the test runs: another path is answered meanwhile, and removing the
  // path's delay lets the held reply go.
  constexpr int kHeldMs = 120000;
  ASSERT_EQ(
      control(QStringLiteral("delay?ms=") + QString::number(kHeldMs) + QStringLiteral("&path=/api/users/2"))
          .status,
      200);
  QNetworkAccessManager manager;
  clock.restart();
  const std::unique_ptr<QNetworkReply> held = userNotAwaited(manager);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(send(sim.apiUrl() + QStringLiteral("users/3"), "GET", {}, session(id)).status, 200);
  EXPECT_FALSE(held->isFinished());
  sim.setPathDelay(QStringLiteral("/api/users/2"), 0);
  EXPECT_TRUE(answered(*held));
  EXPECT_LT(clock.elapsed(), kHeldMs);
}

TEST_F(Controls, AStallHoldsTheFeedAndTheRepliesThenDeliversThemTogether) {
  FeedClient client;
  ASSERT_TRUE(client.open(sim, sim.wsUrl()));
  client.socket().sendTextMessage(QStringLiteral("bs-session-id=") + id);
  ASSERT_TRUE(sim.waitFor([&] { return !sim.webSocketTextsReceived().isEmpty(); }, 5000));
  send(sim.apiUrl() + QStringLiteral("events/start"), "POST", "{}", session(id));

  constexpr int kStallMs = 1500;
  QElapsedTimer clock; // from before the stall began, which is before its control's reply came
  clock.start();
  ASSERT_EQ(control(QStringLiteral("stall?ms=") + QString::number(kStallMs)).status, 200);
  sim.pushText(QStringLiteral("first"));
  sim.pushText(QStringLiteral("second"));
  EXPECT_EQ(user().status, 200); // held too
  EXPECT_GE(clock.elapsed(), kStallMs);
  ASSERT_TRUE(sim.waitFor([&] { return client.messages.size() == 2; }, 5000));
  EXPECT_EQ(client.messages, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
  // Over: messages go out at once again.
  sim.pushText(QStringLiteral("third"));
  ASSERT_TRUE(sim.waitFor([&] { return client.messages.size() == 3; }, 1000));
}

TEST_F(Controls, AFailureAtAPathLeavesEveryOtherPathAlone) {
  ASSERT_EQ(control(QStringLiteral("fail-at?path=/api/users/2&status=503&count=2")).status, 200);
  EXPECT_EQ(send(sim.apiUrl() + QStringLiteral("users/3"), "GET", {}, session(id)).status, 200);
  EXPECT_EQ(user().status, 503);
  EXPECT_EQ(user().status, 503);
  EXPECT_EQ(user().status, 200);
  EXPECT_EQ(control(QStringLiteral("fail-at?status=503")).status, 400);
}
