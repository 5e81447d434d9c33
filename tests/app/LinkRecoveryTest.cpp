// The viewer getting its link back by itself against the simulator: a restarted server, a half-open
// channel, an ended session, a refused login, a server down at start, the back-off, the punches of an
// outage, and the recovery switched off.
#include "AppFixture.h"

#include "app/bottombar/AppBottomPanel.h"
#include "app/bottombar/LinkStateIndicator.h"
#include "app/config/AppConfig.h"
#include "app/serverlink/ServerLink.h"
#include "app/viewer/LinkController.h"
#include "app/viewer/PhotoView.h"
#include "app/viewercore/LinkSupervisor.h"
#include "bs2-sim/Simulator.h"
#include "settings/SettingsNames.h"

#include <QLabel>
#include <QListWidget>
#include <QTest>

using namespace Qt::StringLiterals;
using viewercore::LinkState;
using viewercore::LinkSupervisor;

namespace {

constexpr int kWait = 15000;    // one step of the recovery, on a busy machine
constexpr int kRecover = 45000; // a whole recovery: a back-off step or two, then the opening

} // namespace

class LinkRecoveryTest : public AppFixture {
protected:
  static const viewercore::LinkStatus &status(TFMain &window) {
    return MainProbe(window).linkController()->driver().status();
  }
  static bool waitState(TFMain &window, LinkState state, int ms = kWait) {
    return QTest::qWaitFor([&] { return status(window).state == state; }, ms);
  }
  static LinkStateIndicator *indicator(TFMain &window) { return window.FAppBottomPanel->imgLinkState; }
  static bool nameLineIsRed(TFMain &window) {
    return window.L_viewer_name->palette().color(QPalette::WindowText) == QColor(Qt::red);
  }
  // After a recovery: the new feed runs and a punch shows its person without any click.
  void punchShowsAfterRecovery(TFMain &window) {
    ASSERT_TRUE(waitState(window, LinkState::Connected, kRecover))
        << linkStateName(status(window).state).toStdString();
    ASSERT_TRUE(m_sim->waitFor([&] { return m_sim->startedFeeds() == 1; }, kWait));
    EXPECT_EQ(window.L_viewer_name->text(), u"---"_s);
    EXPECT_FALSE(nameLineIsRed(window));
    EXPECT_EQ(indicator(window)->state(), LinkState::Connected);
    pushAndWait(window, m_sim->punchEventFor(u"7"_s, fixture::kDeviceA));
    EXPECT_EQ(window.L_viewer_name->text(), u"Anna Puig (Id. 7)"_s);
    EXPECT_FALSE(window.Img_Photo->bitmap().isNull());
  }
};

TEST_F(LinkRecoveryTest, AServerRestartIsSeenAndRecoveredAndTheNextPunchShows) {
  auto window = viewerWindow();
  ASSERT_NE(MainProbe(*window).linkController(), nullptr);
  EXPECT_EQ(status(*window).state, LinkState::Connected);
  EXPECT_FALSE(indicator(*window)->isHidden());
  EXPECT_EQ(indicator(*window)->colour(), LinkStateIndicator::colourOf(LinkState::Connected));

  m_sim->restart(600000); // down until the test brings it back
  ASSERT_TRUE(waitState(*window, LinkState::Reconnecting));
  // A dead feed never looks like a quiet desk.
  EXPECT_TRUE(window->L_viewer_name->text().startsWith(u"No connection to the server - reconnecting in"_s))
      << window->L_viewer_name->text().toStdString();
  EXPECT_TRUE(nameLineIsRed(*window));
  EXPECT_EQ(indicator(*window)->state(), LinkState::Reconnecting);
  EXPECT_TRUE(indicator(*window)->toolTip().contains(status(*window).lastError));
  // The configuration page's header tells the same state, and why.
  TFAppConfig *config = window->FAppConfig;
  EXPECT_EQ(config->L_bs2_api_header->text(), u"BIOSTAR2 API COMMUNICATION - RECONNECTING"_s);
  EXPECT_TRUE(config->L_bs2_api_reason->text().startsWith(u"No connection to the server - reconnecting in"_s))
      << config->L_bs2_api_reason->text().toStdString();

  m_sim->refuseConnections(0); // the server is back on the same port
  punchShowsAfterRecovery(*window);
  EXPECT_EQ(config->L_bs2_api_header->text(), u"BIOSTAR2 API COMMUNICATION"_s);
  EXPECT_TRUE(config->L_bs2_api_reason->text().isEmpty());
  EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'\n').toStdString();
}

TEST_F(LinkRecoveryTest, AHalfOpenChannelIsNoticedByItsMissingPongAndRecovered) {
  m_pongInterval = std::chrono::milliseconds(300);
  m_pongTimeout = std::chrono::milliseconds(1500);
  auto window = viewerWindow();
  m_sim->stopAnsweringPings();
  ASSERT_TRUE(QTest::qWaitFor([&] { return status(*window).lastError.contains(u"ping"_s); }, kWait))
      << status(*window).lastError.toStdString();
  punchShowsAfterRecovery(*window);
  EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'\n').toStdString();
}

TEST_F(LinkRecoveryTest, AFeedThatDidNotStartCountsAsLostAndIsOpenedAgain) {
  auto window = viewerWindow();
  m_sim->failFeedStarts(1);
  m_sim->restart(0);
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return status(*window).lastError.startsWith(u"events/start"_s); }, kRecover))
      << status(*window).lastError.toStdString();
  punchShowsAfterRecovery(*window);
  EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'\n').toStdString();
}

TEST_F(LinkRecoveryTest, ASessionThatEndedDuringAPunchIsLoggedInAgainAndThePersonShows) {
  m_resetPeriod = std::chrono::milliseconds(120000); // the person stays through the whole recovery
  auto window = viewerWindow();
  // The server's session time-out, met by the punch's user call.
  m_sim->failNext(401, R"({"Response": {"code": "10", "message": "Login required."}})");
  pushAndWait(*window, m_sim->punchEventFor(u"7"_s, fixture::kDeviceA));
  EXPECT_EQ(window->L_viewer_name->text(), u"Anna Puig (Id. 7)"_s);
  EXPECT_FALSE(window->Img_Photo->bitmap().isNull());
  const QStringList lines = requestLines();
  const qsizetype login = lines.indexOf(u"POST /api/login"_s);
  ASSERT_GE(login, 0) << lines.join(u'\n').toStdString();
  EXPECT_EQ(lines.mid(login).count(u"GET /api/users/7"_s), 1) << lines.join(u'\n').toStdString();
  // The ended session's feed is opened again under the new one.
  ASSERT_TRUE(QTest::qWaitFor([&] { return requestLines().contains(u"POST /api/events/start"_s); }, kRecover))
      << requestLines().join(u'\n').toStdString();
  ASSERT_TRUE(waitState(*window, LinkState::Connected, kRecover));
  // The link's line never covered the person on screen.
  EXPECT_EQ(window->L_viewer_name->text(), u"Anna Puig (Id. 7)"_s);
  EXPECT_FALSE(nameLineIsRed(*window));
  ASSERT_TRUE(m_sim->waitFor([&] { return m_sim->startedFeeds() == 1; }, kWait));
  pushAndWait(*window, m_sim->punchEventFor(u"8"_s, fixture::kDeviceA));
  EXPECT_TRUE(window->L_viewer_name->text().endsWith(u"(Id. 8)"_s));
  EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'\n').toStdString();
}

TEST_F(LinkRecoveryTest, ARefusedLoginAtStartStaysOnTheConfigurationPageAndIsRetriedInFiveMinutes) {
  const QDateTime clock(QDate(2026, 3, 4), QTime(5, 6, 7));
  m_linkClock = [clock] { return clock; };
  startServer();
  provisionGoodConnection();
  m_sim->setAdminCredentials(fixture::kAdmin, u"another password"_s);
  auto window = startWindow();
  EXPECT_EQ(window->TC->currentWidget(), window->TI_config);
  ASSERT_EQ(status(*window).state, LinkState::LoginRefused);
  EXPECT_EQ(indicator(*window)->colour(), LinkStateIndicator::colourOf(LinkState::LoginRefused));
  ASSERT_TRUE(status(*window).nextTry.has_value());
  EXPECT_EQ(clock.secsTo(*status(*window).nextTry), LinkSupervisor::refusedDelay.count());
  EXPECT_TRUE(window->L_viewer_name->text().startsWith(u"The server refused the login"_s));
}

TEST_F(LinkRecoveryTest, ALoginRefusedLaterIsRetriedOnlyEveryFiveMinutes) {
  auto window = viewerWindow();
  m_sim->setAdminCredentials(fixture::kAdmin, u"another password"_s);
  m_sim->restart(0);
  ASSERT_TRUE(waitState(*window, LinkState::LoginRefused, kRecover))
      << linkStateName(status(*window).state).toStdString();
  ASSERT_TRUE(status(*window).nextTry.has_value());
  EXPECT_GE(status(*window).since.secsTo(*status(*window).nextTry), LinkSupervisor::refusedDelay.count());
  EXPECT_TRUE(window->L_viewer_name->text().startsWith(u"The server refused the login - next try in"_s));
  EXPECT_TRUE(nameLineIsRed(*window));
  EXPECT_EQ(indicator(*window)->colour(), LinkStateIndicator::colourOf(LinkState::LoginRefused));
  EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'\n').toStdString();
}

TEST_F(LinkRecoveryTest, AServerDownAtStartOpensTheViewerReconnectingAndGoesOnWhenItAnswers) {
  startServer();
  provisionGoodConnection();
  m_sim->refuseConnections(600000);
  auto window = startWindow();
  EXPECT_EQ(window->TC->currentWidget(), window->TI_Viewer);
  EXPECT_EQ(status(*window).state, LinkState::Reconnecting);
  EXPECT_TRUE(window->FAppBottomPanel->isVisible());
  EXPECT_TRUE(window->L_viewer_name->text().startsWith(u"No connection to the server"_s));
  EXPECT_TRUE(nameLineIsRed(*window));
  EXPECT_EQ(AppConfigProbe(*window->FAppConfig).connectionReadyMark(), 0);

  m_sim->refuseConnections(0);
  punchShowsAfterRecovery(*window);
  EXPECT_EQ(AppConfigProbe(*window->FAppConfig).connectionReadyMark(), 1);
  EXPECT_TRUE(window->FAppBottomPanel->isVisible());
  EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'\n').toStdString();
}

TEST_F(LinkRecoveryTest, AutomaticAttemptsBackOffAndNeverOpenABoxWhileAClickSaysWhyOnce) {
  QDateTime clock(QDate(2026, 3, 4), QTime(5, 6, 7));
  m_linkClock = [&clock] { return clock; };
  auto window = viewerWindow();
  m_sim->restart(600000);
  ASSERT_TRUE(waitState(*window, LinkState::Reconnecting));
  const int steps[] = {1, 2, 4, 8, 16, 30, 30};
  for (int i = 0; i < static_cast<int>(std::size(steps)); ++i) {
    SCOPED_TRACE(i);
    const viewercore::LinkStatus now = status(*window);
    ASSERT_EQ(now.state, LinkState::Reconnecting);
    EXPECT_EQ(now.attempt, i + 1);
    ASSERT_TRUE(now.nextTry.has_value());
    const qint64 wait = now.since.msecsTo(*now.nextTry);
    EXPECT_GE(wait, steps[i] * 800);
    EXPECT_LE(wait, steps[i] * 1200);
    // Nothing happens before the step's end, whatever the real time does.
    MainProbe(*window).linkController()->driver().poll();
    EXPECT_EQ(status(*window).attempt, i + 1);
    clock = *now.nextTry;
    MainProbe(*window).linkController()->driver().poll();
    ASSERT_TRUE(QTest::qWaitFor([&] { return status(*window).attempt == i + 2; }, kWait));
  }
  EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'\n').toStdString();

  // The operator's own click during the outage is answered with the reason, once.
  window->VisualitzaViewer();
  waitViewerOpened(*window);
  ASSERT_EQ(m_messages.size(), 1);
  EXPECT_TRUE(m_messages[0].startsWith(u"--> ERROR: TimerRefreshSocket: "_s)) << m_messages[0].toStdString();
}

TEST_F(LinkRecoveryTest, ThePunchesOfEachOutageAreListedDatedAndNotShownAsNow) {
  auto window = viewerWindow();
  m_sim->restart(600000);
  ASSERT_TRUE(waitState(*window, LinkState::Reconnecting));
  m_sim->logEvent(m_sim->punchEventFor(u"7"_s, fixture::kDeviceA));
  m_sim->logEvent(m_sim->punchEventFor(u"8"_s, fixture::kDeviceUnselected)); // not this desk's
  const MainProbe probe(*window);
  const int handled = probe.messagesHandled();
  m_sim->refuseConnections(0);
  ASSERT_TRUE(waitState(*window, LinkState::Connected, kRecover));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !indicator(*window)->missedPunches().empty(); }, kWait));
  const std::vector<MissedPunch> &missed = indicator(*window)->missedPunches();
  ASSERT_EQ(missed.size(), 1u);
  EXPECT_EQ(missed[0].person, u"Anna Puig (Id. 7)"_s);
  EXPECT_EQ(missed[0].device, u"Main Entrance"_s);
  EXPECT_TRUE(indicator(*window)->toolTip().contains(u"Anna Puig (Id. 7)"_s));
  indicator(*window)->openMissedList();
  ASSERT_NE(indicator(*window)->missedList(), nullptr);
  ASSERT_EQ(indicator(*window)->missedList()->count(), 2);
  EXPECT_TRUE(indicator(*window)->missedList()->item(0)->text().startsWith(u"Link down from "_s));
  EXPECT_TRUE(indicator(*window)->missedList()->item(0)->text().endsWith(u": 1 punch"_s));
  // Listed only: nothing came through the viewer as if it happened now.
  EXPECT_EQ(probe.messagesHandled(), handled);
  EXPECT_EQ(window->L_viewer_name->text(), u"---"_s);

  // The next outage: while it lasts the tooltip names the last one by its dates; once back, the
  // new outage has a list of its own and the first one stays in the list.
  const QString firstHeading = MissedPunchLog::outageHeading(indicator(*window)->log().outages().front());
  ASSERT_TRUE(m_sim->waitFor([&] { return m_sim->startedFeeds() == 1; }, kWait));
  m_sim->restart(600000);
  ASSERT_TRUE(waitState(*window, LinkState::Reconnecting));
  EXPECT_TRUE(indicator(*window)->toolTip().contains(firstHeading + u": 1 punch"_s))
      << indicator(*window)->toolTip().toStdString();
  m_sim->logEvent(m_sim->punchEventFor(u"8"_s, fixture::kDeviceA));
  m_sim->refuseConnections(0);
  ASSERT_TRUE(waitState(*window, LinkState::Connected, kRecover));
  ASSERT_TRUE(QTest::qWaitFor([&] { return indicator(*window)->log().outages().size() == 2; }, kWait));
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return !indicator(*window)->log().outages().back().punches.empty(); }, kWait));
  EXPECT_EQ(indicator(*window)->log().outages().back().punches[0].person, u"Jordi Vidal (Id. 8)"_s);
  EXPECT_EQ(indicator(*window)->log().outages().front().punches.size(), 1u);
  EXPECT_TRUE(indicator(*window)->toolTip().contains(u"1 earlier outage in the list (click)"_s))
      << indicator(*window)->toolTip().toStdString();
}

TEST_F(LinkRecoveryTest, WithTheRecoveryOffARestartIsNotRecoveredAndTheIndicatorIsHidden) {
  // A clock an hour on at every look: a recovery, were there one, would find each of its waits
  // over and try again at once.
  QDateTime clock(QDate(2026, 3, 4), QTime(5, 6, 7));
  m_linkClock = [&clock] { return clock = clock.addSecs(3600); };
  startServer();
  provisionGoodConnection();
  setBool(SettingsNames::ViewerAutoReconnect, false);
  auto window = startWindow();
  ASSERT_TRUE(m_sim->waitFor([&] { return m_sim->startedFeeds() == 1; }, kWait));
  EXPECT_EQ(MainProbe(*window).linkController(), nullptr);
  EXPECT_TRUE(window->FAppBottomPanel->imgLinkState->isHidden());
  const QString nameLine = window->L_viewer_name->text();

  bool lost = false;
  QObject::connect(window->FAppConfig->server(), &ServerLink::linkLost, window.get(),
                   [&lost] { lost = true; });
  m_sim->restart(0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return lost; }, kWait)) << "the loss was not seen";
  EXPECT_FALSE(m_sim->waitFor([&] { return m_sim->startedFeeds() > 0; }, 500)) << "reconnected by itself";
  EXPECT_EQ(window->L_viewer_name->text(), nameLine);
  EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'\n').toStdString();

  // The way back stays the operator's click.
  window->VisualitzaViewer();
  waitViewerOpened(*window);
  EXPECT_TRUE(m_sim->waitFor([&] { return m_sim->startedFeeds() == 1; }, kWait));
}

TEST_F(LinkRecoveryTest, AServerDownAtStartKeepsTheConfigurationPageWithoutTheRecoveryOrAStoredConnection) {
  const struct {
    const char *what;
    bool autoReconnect;
    bool storedUrl;
  } cases[] = {
      {"viewer-auto-reconnect 0", false, true},
      {"no stored bs2-api-url", true, false},
  };
  startServer();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    provisionGoodConnection();
    setBool(SettingsNames::ViewerAutoReconnect, c.autoReconnect);
    if (!c.storedUrl)
      setString(SettingsNames::ApiUrl, QString());
    m_sim->refuseConnections(600000);
    auto window = startWindow();
    EXPECT_EQ(window->TC->currentWidget(), window->TI_config);
    EXPECT_FALSE(window->FAppConfig->reconnectingStart().has_value());
    EXPECT_TRUE(window->FAppBottomPanel->isVisible()); // the bar stays; its way back is closed
    EXPECT_FALSE(window->FAppBottomPanel->Btn_AccesAplicacio->isEnabled());
    m_sim->refuseConnections(0);
    window->close();
  }
  EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'\n').toStdString();
}

TEST_F(LinkRecoveryTest, AClickWhileAnAutomaticOpeningRunsGetsItsFailureSaidOnce) {
  QDateTime clock(QDate(2026, 3, 4), QTime(5, 6, 7));
  m_linkClock = [&clock] { return clock; };
  auto window = viewerWindow();
  m_sim->restart(600000);
  ASSERT_TRUE(waitState(*window, LinkState::Reconnecting));
  clock = *status(*window).nextTry;
  MainProbe(*window).linkController()->driver().poll(); // the automatic opening starts here...
  ASSERT_TRUE(MainProbe(*window).viewerOpening());
  window->VisualitzaViewer(); // ...and the click joins it before any answer can come
  waitViewerOpened(*window);
  ASSERT_EQ(m_messages.size(), 1);
  EXPECT_TRUE(m_messages[0].startsWith(u"--> ERROR: TimerRefreshSocket: "_s)) << m_messages[0].toStdString();
}
