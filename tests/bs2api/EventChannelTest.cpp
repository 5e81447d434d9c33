#include "SimFixture.h"

#include <QScopeGuard>
#include <QTcpServer>

#include <algorithm>

using namespace Qt::StringLiterals;

class EventChannel : public SimTest {
protected:
  // Logs in and opens the channel with the sink's callback; waits until the server feeds it.
  void open() {
    login();
    api.EventsActivate(sim.isHttps(), sim.hostAddress(), portText, sink.callback());
    ASSERT_TRUE(sim.waitFor([&] { return sim.startedFeeds() == 1; }, kWait));
  }
  bool waitForEvents(std::size_t count) {
    return sim.waitFor([&] { return sink.events.size() >= count; }, kWait);
  }
  // Pushes a last message and waits until `to` has it. The channel keeps the order of its messages,
  // so whatever the earlier ones deliver has been delivered by then, however slow the machine.
  bool pushMarkerAndWait(EventSink &to) {
    sim.pushText(u"{\"marker\": 1}"_s);
    return sim.waitFor(
        [&] {
          return std::any_of(to.events.begin(), to.events.end(),
                             [](const std::optional<json::Value> &e) { return e && e->has("marker"); });
        },
        kWait);
  }

  EventSink sink;
};

TEST_F(EventChannel, SendsTheSessionTextThenStartsTheFeed) {
  open();
  const QStringList texts = sim.webSocketTextsReceived();
  ASSERT_EQ(texts.size(), 1);
  EXPECT_EQ(texts[0], u"bs-session-id="_s + api.bs_session_id);

  const QList<bs2sim::RecordedRequest> requests = sim.requests();
  ASSERT_EQ(requests.size(), 1);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].path, u"/api/events/start"_s);
  EXPECT_EQ(requests[0].body, "{}");
  EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
  EXPECT_EQ(requests[0].header("bs-session-id"), api.bs_session_id.toUtf8());
}

TEST_F(EventChannel, EmptySessionSendsTheBarePrefixAndARefusedStartIsIgnored) {
  TResponse response;
  ASSERT_EQ(raised([&] { api.Login(response, sim.apiUrl(), sim.adminLogin(), u"wrong"_s, {}); }),
            u"Invalid Login"_s);
  sim.clearRequests();
  api.EventsActivate(false, sim.hostAddress(), portText, sink.callback());
  ASSERT_TRUE(sim.waitFor([&] { return !sim.webSocketTextsReceived().isEmpty(); }, kWait));
  EXPECT_EQ(sim.webSocketTextsReceived().value(0), u"bs-session-id="_s);
  EXPECT_EQ(requestsTo(u"/api/events/start"_s).size(), 1); // answered 401, and no error raised
  EXPECT_EQ(sim.openWebSockets(), 1);
  // The refusal stays readable for a caller that wants to know.
  ASSERT_TRUE(api.lastEventsStartResponse().has_value());
  EXPECT_FALSE(api.lastEventsStartResponse()->ok);
  EXPECT_FALSE(api.lastEventsStartResponse()->code.isEmpty());
}

TEST_F(EventChannel, TheLastStartReplyIsKeptForTheLatestOpening) {
  EXPECT_FALSE(api.lastEventsStartResponse().has_value()); // nothing sent yet
  open();
  ASSERT_TRUE(api.lastEventsStartResponse().has_value());
  EXPECT_TRUE(api.lastEventsStartResponse()->ok);
  // A start answered 200 with a body that is not JSON still opens, and reads as not ok.
  sim.malformNext();
  api.EventsActivate(false, sim.hostAddress(), portText, sink.callback());
  ASSERT_TRUE(api.lastEventsStartResponse().has_value());
  EXPECT_FALSE(api.lastEventsStartResponse()->ok);
  EXPECT_EQ(sim.openWebSockets(), 1);
}

TEST_F(EventChannel, DeliversEachMessageOnceAndNonJsonAsAbsent) {
  open();
  sim.pushEvent(sim.punchEventFor(u"2"_s, u"541530001"_s));
  sim.pushText(u"this is not JSON"_s);
  sim.pushText(u"{\"Event\": {\"id\": \"3\"}}"_s);
  ASSERT_TRUE(pushMarkerAndWait(sink));
  ASSERT_EQ(sink.events.size(), 4u);
  ASSERT_TRUE(sink.events[0].has_value());
  EXPECT_EQ(sink.events[0]->path("Event.user_id.user_id")->text(), u"2"_s);
  EXPECT_EQ(sink.events[0]->path("Event.device_id.id")->text(), u"541530001"_s);
  EXPECT_FALSE(sink.events[1].has_value());
  EXPECT_EQ(sink.events[2]->path("Event.id")->text(), u"3"_s);
}

TEST_F(EventChannel, AMessageInManyFramesIsDeliveredWhole) {
  open();
  sim.setOutgoingFrameSize(16);
  const QByteArray event = sim.punchEventFor(u"3"_s, u"541530002"_s);
  ASSERT_GT(event.size(), 64);
  sim.pushEvent(event);
  ASSERT_TRUE(pushMarkerAndWait(sink));
  ASSERT_EQ(sink.events.size(), 2u);
  ASSERT_TRUE(sink.events[0].has_value());
  EXPECT_EQ(sink.events[0]->toCompactUtf8(), json::Value::parse(QByteArrayView(event)).toCompactUtf8());
  EXPECT_TRUE(sink.events[1]->has("marker"));
}

namespace {

QStringList g_warnings;
void keepWarnings(QtMsgType type, const QMessageLogContext &, const QString &message) {
  if (type == QtWarningMsg)
    g_warnings << message;
}

} // namespace

TEST_F(EventChannel, OversizedMessageIsDroppedAndTheChannelStays) {
  open();
  g_warnings.clear();
  const QtMessageHandler previous = qInstallMessageHandler(keepWarnings);
  const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });
  // Valid JSON just over 16 MB, in one frame and in many.
  const QString oversized = u"{\"pad\": \""_s + QString(16 * 1024 * 1024, u'x') + u"\"}"_s;
  sim.pushText(oversized);
  sim.setOutgoingFrameSize(1024 * 1024);
  sim.pushText(oversized);
  sim.pushText(u"{\"marker\": 1}"_s);
  ASSERT_TRUE(waitForEvents(1));
  ASSERT_EQ(sink.events.size(), 1u); // messages arrive in order: the two before it were dropped
  ASSERT_TRUE(sink.events[0].has_value());
  EXPECT_TRUE(sink.events[0]->has("marker"));
  EXPECT_EQ(sim.openWebSockets(), 1);
  EXPECT_EQ(g_warnings.filter(u"larger than the limit of 16 MB"_s).size(), 2)
      << g_warnings.join(u'\n').toStdString();
}

TEST_F(EventChannel, DeactivateStopsTheFeedAndClosesAndSendsNothingWhenClosed) {
  TDM_BS2API fresh(nullptr);
  fresh.url = sim.apiUrl();
  fresh.EventsDeactivate(); // never opened
  EXPECT_TRUE(sim.requests().isEmpty());

  open();
  api.EventsDeactivate();
  const QList<bs2sim::RecordedRequest> stops = requestsTo(u"/api/events/stop"_s);
  ASSERT_EQ(stops.size(), 1);
  EXPECT_EQ(stops[0].body, "{}");
  EXPECT_EQ(stops[0].header("bs-session-id"), api.bs_session_id.toUtf8());
  EXPECT_TRUE(sim.waitFor([&] { return sim.openWebSockets() == 0; }, kWait));

  sim.clearRequests();
  api.EventsDeactivate();
  EXPECT_TRUE(sim.requests().isEmpty());
}

TEST_F(EventChannel, RefusedStopStillClosesTheChannel) {
  open();
  sim.failNext(500);
  EXPECT_EQ(raised([&] { api.EventsDeactivate(); }), u"HTTPProtocolError:500"_s);
  EXPECT_TRUE(sim.waitFor([&] { return sim.openWebSockets() == 0; }, kWait));
}

TEST_F(EventChannel, NoReconnectAfterTheServerCloses) {
  std::vector<QString> reports;
  login();
  api.EventsActivate(false, sim.hostAddress(), portText, sink.callback(),
                     [&](int, const QString &info) { reports.push_back(info); });
  ASSERT_TRUE(sim.waitFor([&] { return sim.startedFeeds() == 1; }, kWait));
  // The status callback is set only after the connect: the opening itself reported nothing to it.
  EXPECT_TRUE(reports.empty());

  sim.closeWebSockets();
  ASSERT_TRUE(sim.waitFor([&] { return sim.openWebSockets() == 0; }, kWait));
  // The client learns of the close on its own; wait for its report rather than for a while.
  ASSERT_TRUE(sim.waitFor([&] { return !reports.empty(); }, kWait));
  // No reconnect can be signalled, only missed: give one the time to show, then look.
  settle(500);
  EXPECT_EQ(sim.openWebSockets(), 0);
  EXPECT_EQ(sim.webSocketTextsReceived().size(), 1);
  EXPECT_TRUE(reports.back().startsWith(u"UnconnectedState (1000) "_s)) << qPrintable(reports.back());

  sim.clearRequests();
  api.EventsDeactivate(); // closed already: nothing goes out
  EXPECT_TRUE(sim.requests().isEmpty());

  // The next activation opens again.
  api.EventsActivate(false, sim.hostAddress(), portText, sink.callback());
  EXPECT_TRUE(sim.waitFor([&] { return sim.startedFeeds() == 1; }, kWait));
}

TEST_F(EventChannel, ActivatingAgainReplacesTheConnectionAndTheCallback) {
  open();
  EventSink second;
  api.EventsActivate(false, sim.hostAddress(), portText, second.callback());
  ASSERT_TRUE(sim.waitFor([&] { return sim.openWebSockets() == 1 && sim.startedFeeds() == 1; }, kWait));
  sim.pushText(u"{}"_s);
  ASSERT_TRUE(pushMarkerAndWait(second));
  EXPECT_EQ(second.events.size(), 2u);
  EXPECT_TRUE(sink.events.empty());
}

TEST_F(EventChannel, FailedConnectRaisesTheChannelsError) {
  login();
  quint16 closedPort = 0;
  {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    closedPort = probe.serverPort();
  }
  const QString message = raised(
      [&] { api.EventsActivate(false, u"127.0.0.1"_s, QString::number(closedPort), sink.callback()); });
  EXPECT_TRUE(message.startsWith(u"WebSocketClient Error ["_s)) << qPrintable(message);

  // A failed events/start fails the connect and leaves the channel closed.
  sim.failNext(500);
  EXPECT_EQ(raised([&] { api.EventsActivate(false, sim.hostAddress(), portText, sink.callback()); }),
            u"HTTPProtocolError:500"_s);
  EXPECT_TRUE(sim.waitFor([&] { return sim.openWebSockets() == 0; }, kWait));
}

TEST_F(EventChannel, AServerThatNeverAnswersTheHandshakeTimesOut) {
  login();
  constexpr int kOpenTimeoutMs = 300; // the program's is 10 s
  api.setChannelOpenTimeout(std::chrono::milliseconds(kOpenTimeoutMs));
  QTcpServer silent; // takes the connection, never speaks
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
  QElapsedTimer clock;
  clock.start();
  const QString message = raised([&] {
    api.EventsActivate(false, u"127.0.0.1"_s, QString::number(silent.serverPort()), sink.callback());
  });
  EXPECT_EQ(message, u"WebSocketClient Error [5] Connection timed out"_s);
  // The channel's own time-out ended the wait, not a later one (a coarse timer may fire 5% early);
  // the upper bound leaves a loaded two-core machine a wide margin, as only a missing time-out would
  // wait that long.
  EXPECT_GE(clock.elapsed(), kOpenTimeoutMs * 9 / 10);
  EXPECT_LT(clock.elapsed(), 60000);
}

TEST_F(EventChannel, ConnectedHandlerRefusesANonZeroStatus) {
  EXPECT_EQ(raised([&] { api.ipeWebSocketClientConnected(nullptr, 403, u"Forbidden"_s); }),
            u"WebSocketClient Connection Error [StatusCode=403] Forbidden"_s);
  EXPECT_EQ(raised([&] { api.ipeWebSocketClientError(nullptr, 13, u"SSL handshake failed"_s); }),
            u"WebSocketClient Error [13] SSL handshake failed"_s);
}

TEST_F(EventChannel, MainWindowShutsTheChannelThroughTheDisconnectedHandler) {
  open();
  api.ipeWebSocketClientDisconnected(nullptr, 0, QString());
  EXPECT_TRUE(sim.waitFor([&] { return sim.openWebSockets() == 0; }, kWait));
  sim.clearRequests();
  api.EventsDeactivate();
  EXPECT_TRUE(sim.requests().isEmpty());
}

class SecureEventChannel : public EventChannel {
protected:
  void SetUp() override { startSim(true); }
};

TEST_F(SecureEventChannel, WssWithTheExtraCaOpensAndDelivers) {
  open();
  sim.pushText(u"{\"Event\": {}}"_s);
  ASSERT_TRUE(waitForEvents(1));
  EXPECT_TRUE(sink.events[0]->has("Event"));
}

TEST_F(SecureEventChannel, UntrustedCertificateRefusesTheSocket) {
  login(); // REST trusted the extra CA
  for (const QString &caFile : {QString(), testCertificate("other-ca.pem")}) {
    api.setTrustedCaFile(caFile);
    const QString message =
        raised([&] { api.EventsActivate(true, sim.hostAddress(), portText, sink.callback()); });
    EXPECT_TRUE(message.startsWith(u"WebSocketClient Error ["_s)) << qPrintable(message);
    EXPECT_EQ(sim.openWebSockets(), 0);
    EXPECT_TRUE(sim.webSocketTextsReceived().isEmpty());
    EXPECT_TRUE(requestsTo(u"/api/events/start"_s).isEmpty());
  }
}
