// Every punch at a selected device reaches the operator, shown as it happens or listed: through a
// half-open link, an ended session's silent feed, a stuck user call, bytes held up on the way, a
// hostile photo, a search that fails once, and an attempt stuck on a link that has just healed.
#include "AppFixture.h"

#include "app/bottombar/AppBottomPanel.h"
#include "app/bottombar/LinkStateIndicator.h"
#include "app/viewer/LinkController.h"
#include "app/viewer/PhotoView.h"
#include "app/viewercore/LinkSupervisor.h"
#include "bs2-sim/Simulator.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using viewercore::LinkState;

namespace {

constexpr int kWait = 15000;
constexpr int kRecover = 45000;

} // namespace

class NothingLostTest : public AppFixture {
protected:
  static const viewercore::LinkStatus &status(TFMain &window) {
    return MainProbe(window).linkController()->driver().status();
  }
  static bool waitState(TFMain &window, LinkState state, int ms = kWait) {
    return QTest::qWaitFor([&] { return status(window).state == state; }, ms);
  }
  static LinkStateIndicator *indicator(TFMain &window) { return window.FAppBottomPanel->imgLinkState; }
  // The list's rows as "person, kind"; waits until it holds `count` rows.
  static QStringList listed(TFMain &window, std::size_t count) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return indicator(window)->missedPunches().size() >= count; }, kRecover))
        << indicator(window)->missedPunches().size() << " rows";
    QStringList rows;
    for (const MissedPunch &punch : indicator(window)->missedPunches())
      rows << punch.person + (punch.kind == MissedPunch::Kind::Late ? u", late"_s : u", missed"_s);
    return rows;
  }
  // A punch as the real server makes it: in its event log, and sent to the feeds that still listen.
  QByteArray punch(const QString &user, const QString &device) {
    const QByteArray event = m_sim->punchEventFor(user, device);
    m_sim->logEvent(event);
    return event;
  }
  // Every frame the viewer shows, by its name line.
  QStringList m_shown;
  std::unique_ptr<MainProbe> m_frames;
  void recordFrames(TFMain &window) {
    m_frames = std::make_unique<MainProbe>(window);
    QObject::connect(m_frames.get(), &MainProbe::frameShown, &window,
                     [this, &window] { m_shown << window.L_viewer_name->text(); });
  }
};

TEST_F(NothingLostTest, AHalfOpenLinkListsExactlyThePunchesOfItsSilence) {
  m_pongInterval = 300ms;
  m_pongTimeout = 1500ms;
  auto window = viewerWindow();
  // Shown live just before the silence: never listed again.
  pushAndWait(*window, punch(u"7"_s, fixture::kDeviceA));
  ASSERT_EQ(window->L_viewer_name->text(), u"Anna Puig (Id. 7)"_s);

  m_sim->stopAnsweringPings();
  // The deaf socket gets none of these; each is in the log.
  m_sim->pushEvent(punch(u"8"_s, fixture::kDeviceA));
  m_sim->pushEvent(punch(u"9"_s, fixture::kDeviceB));
  m_sim->pushEvent(punch(u"10"_s, fixture::kDeviceUnselected)); // not this desk's
  ASSERT_TRUE(QTest::qWaitFor([&] { return status(*window).lastError.contains(u"ping"_s); }, kWait))
      << status(*window).lastError.toStdString();
  ASSERT_TRUE(waitState(*window, LinkState::Connected, kRecover));

  EXPECT_EQ(listed(*window, 2),
            (QStringList{u"Jordi Vidal (Id. 8), missed"_s, u"Marta Soler (Id. 9), missed"_s}));
  // A later outage's search covers nothing twice either.
  QTest::qWait(500);
  EXPECT_EQ(indicator(*window)->missedPunches().size(), 2u);
  EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'\n').toStdString();
}

TEST_F(NothingLostTest, ChoosingTheViewerAgainListsItsGapOnlyWhenItsSearchFindsAMissedPunch) {
  // The operator comes back to the viewer: the program closes its feed and opens a new one, and
  // searches the gap in between. A feed that worked up to then missed nothing and is no outage; one
  // that had gone silent unnoticed (pongs far apart) lists what it missed.
  struct Case {
    const char *what;
    bool silentBefore;
    QStringList listedRows;
  };
  const Case cases[] = {
      {"a working feed", false, {}},
      {"a feed silent since a punch", true, {u"Jordi Vidal (Id. 8), missed"_s}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    m_pongInterval = 60s;
    auto window = viewerWindow();
    pushAndWait(*window, punch(u"7"_s, fixture::kDeviceA));
    if (c.silentBefore) {
      m_sim->stopAnsweringPings();
      m_sim->pushEvent(punch(u"8"_s, fixture::kDeviceA)); // never reaches the desk
    }
    const QString oldSession = m_sim->sessionId();
    window->VisualitzaViewer();
    waitViewerOpened(*window);
    ASSERT_NE(m_sim->sessionId(), oldSession);
    ASSERT_TRUE(m_sim->waitFor(
        [&] {
          const QList<bs2sim::RecordedRequest> requests = m_sim->requests();
          return std::any_of(requests.begin(), requests.end(), [](const bs2sim::RecordedRequest &r) {
            return r.path == u"/api/events/search"_s;
          });
        },
        kWait))
        << "the gap was not searched";
    if (!c.listedRows.isEmpty()) {
      EXPECT_EQ(listed(*window, std::size_t(c.listedRows.size())), c.listedRows);
    }
    QTest::qWait(500); // the search's answer is in by now
    EXPECT_EQ(indicator(*window)->toolTip().contains(u"Link down"_s), !c.listedRows.isEmpty())
        << indicator(*window)->toolTip().toStdString();
    EXPECT_EQ(MainProbe(*window).linkController()->driver().status().state, LinkState::Connected);
    // The new feed runs.
    pushAndWait(*window, punch(u"9"_s, fixture::kDeviceA));
    EXPECT_EQ(window->L_viewer_name->text(), u"Marta Soler (Id. 9)"_s);
    window.reset();
    m_sim.reset();
  }
}

TEST_F(NothingLostTest, AnEndedSessionsSilentFeedIsNoticedAndItsPunchesListed) {
  m_sessionCheck = 300ms;
  auto window = viewerWindow();
  // The server's session time-out: the feed stops without closing, pings are still answered.
  m_sim->endSessions();
  m_sim->pushEvent(punch(u"8"_s, fixture::kDeviceA));
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return status(*window).lastError == u"The server ended the session"_s; }, kWait))
      << status(*window).lastError.toStdString();
  ASSERT_TRUE(waitState(*window, LinkState::Connected, kRecover));
  EXPECT_EQ(listed(*window, 1), QStringList{u"Jordi Vidal (Id. 8), missed"_s});
  // The new session's feed runs.
  ASSERT_TRUE(m_sim->waitFor([&] { return m_sim->startedFeeds() == 1; }, kWait));
  pushAndWait(*window, punch(u"7"_s, fixture::kDeviceA));
  EXPECT_EQ(window->L_viewer_name->text(), u"Anna Puig (Id. 7)"_s);
}

TEST_F(NothingLostTest, ServerErrorsToTheSessionCheckProveNothingOfASilentFeed) {
  m_sessionCheck = 300ms;
  m_pongInterval = 300ms; // the pings go on being answered all along
  auto window = viewerWindow();
  m_sim->endSessions();
  m_sim->pushEvent(punch(u"8"_s, fixture::kDeviceA));
  // The checks of the next seconds fail with 500 before the server looks at the session; a
  // failed check taken for an answer would move the proven moment past the punch above.
  m_sim->failNextAt(u"/api/users/1"_s, 500, 15);
  ASSERT_TRUE(QTest::qWaitFor([&] { return status(*window).lastError == u"The server ended the session"_s; },
                              kRecover))
      << status(*window).lastError.toStdString();
  ASSERT_TRUE(waitState(*window, LinkState::Connected, kRecover));
  EXPECT_EQ(listed(*window, 1), QStringList{u"Jordi Vidal (Id. 8), missed"_s});
}

TEST_F(NothingLostTest, AStuckUserCallIsListedLateAndThePunchesBehindItShowInOrder) {
  m_lateAfter = 4000ms; // the stuck call gives up after half of it
  auto window = viewerWindow();
  recordFrames(*window);
  m_sim->setPathDelay(u"/api/users/7"_s, 600000);
  const MainProbe probe(*window);
  const int handled = probe.messagesHandled();
  m_sim->pushEvent(punch(u"7"_s, fixture::kDeviceA));
  m_sim->pushEvent(punch(u"8"_s, fixture::kDeviceA));
  m_sim->pushEvent(punch(u"9"_s, fixture::kDeviceB));
  ASSERT_TRUE(QTest::qWaitFor([&] { return probe.messagesHandled() == handled + 3; }, kWait));
  EXPECT_EQ(m_shown, (QStringList{u"Jordi Vidal (Id. 8)"_s, u"Marta Soler (Id. 9)"_s}));
  EXPECT_EQ(listed(*window, 1), QStringList{u"Anna Puig (Id. 7), late"_s});
  EXPECT_EQ(status(*window).state, LinkState::Connected) << "a slow call is not a lost link";
  m_sim->setPathDelay(u"/api/users/7"_s, 0);
}

TEST_F(NothingLostTest, PunchesHeldUpOnTheWayAreListedAsLateNeverShownAsNow) {
  m_lateAfter = 1000ms;
  auto window = viewerWindow();
  recordFrames(*window);
  const MainProbe probe(*window);
  const int handled = probe.messagesHandled();
  m_sim->stall(2500); // the network holds them and then delivers them together
  m_sim->pushEvent(punch(u"7"_s, fixture::kDeviceA));
  m_sim->pushEvent(punch(u"8"_s, fixture::kDeviceB));
  ASSERT_TRUE(QTest::qWaitFor([&] { return probe.messagesHandled() == handled + 2; }, kWait));
  EXPECT_TRUE(m_shown.isEmpty()) << m_shown.join(u", "_s).toStdString();
  EXPECT_EQ(listed(*window, 2), (QStringList{u"Anna Puig (Id. 7), late"_s, u"Jordi Vidal (Id. 8), late"_s}));
  // Once the link is quick again, punches show as they happen.
  pushAndWait(*window, punch(u"9"_s, fixture::kDeviceA));
  EXPECT_EQ(window->L_viewer_name->text(), u"Marta Soler (Id. 9)"_s);
}

TEST_F(NothingLostTest, AFeedHeldUpOnTheWayProvesNothingOfWhatItStillHeld) {
  m_lateAfter = 1000ms;
  m_sessionCheck = 300ms;
  auto window = viewerWindow();
  const MainProbe probe(*window);
  const int handled = probe.messagesHandled();
  // The server holds its feed a while (pings and calls still answered, later): the first punch
  // comes held up, the second only ever reaches its log.
  m_sim->stall(4000);
  m_sim->pushEvent(punch(u"7"_s, fixture::kDeviceA));
  punch(u"8"_s, fixture::kDeviceB);
  ASSERT_TRUE(QTest::qWaitFor([&] { return probe.messagesHandled() == handled + 1; }, kWait));
  // The session ends right after: the search reaches back to the held-up punch, not to when it came.
  m_sim->endSessions();
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return status(*window).lastError == u"The server ended the session"_s; }, kWait))
      << status(*window).lastError.toStdString();
  ASSERT_TRUE(waitState(*window, LinkState::Connected, kRecover));
  QStringList rows = listed(*window, 2);
  rows.sort(); // each outage's rows come first
  EXPECT_EQ(rows, (QStringList{u"Anna Puig (Id. 7), late"_s, u"Jordi Vidal (Id. 8), missed"_s}));
}

TEST_F(NothingLostTest, AServerClockFarFromOursDoesNotMakeCurrentPunchesLate) {
  m_lateAfter = 2000ms;
  startServer();
  m_sim->setClockOffset(-3 * 3600 * 1000); // the server's clock three hours behind
  provisionGoodConnection();
  auto window = startWindow();
  ASSERT_TRUE(m_sim->waitFor([&] { return m_sim->startedFeeds() == 1; }, kWait));
  pushAndWait(*window, punch(u"7"_s, fixture::kDeviceA));
  EXPECT_EQ(window->L_viewer_name->text(), u"Anna Puig (Id. 7)"_s);
  EXPECT_TRUE(indicator(*window)->missedPunches().empty());
}

TEST_F(NothingLostTest, AHugeProgressivePhotoIsRefusedAndTheNextPunchStillShows) {
  // A small progressive JPEG whose frame header claims 30000x30000 pixels.
  QImage face(64, 64, QImage::Format_RGB32);
  face.fill(Qt::darkCyan);
  QByteArray jpeg;
  {
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPEG");
    writer.setProgressiveScanWrite(true);
    ASSERT_TRUE(writer.write(face));
  }
  const qsizetype frame = jpeg.indexOf(QByteArray("\xFF\xC2", 2));
  ASSERT_GT(frame, 0);
  for (int i : {5, 7}) { // height, then width
    jpeg[frame + i] = char(30000 >> 8);
    jpeg[frame + i + 1] = char(30000 & 0xff);
  }
  QFile file(m_fixturePath);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QJsonObject fixture = QJsonDocument::fromJson(file.readAll()).object();
  file.close();
  QJsonArray users = fixture[u"users"_s].toArray();
  users.append(QJsonObject{{u"user_id"_s, u"13"_s},
                           {u"name"_s, u"Huge Photo"_s},
                           {u"photo"_s, QString::fromLatin1(jpeg.toBase64())}});
  fixture[u"users"_s] = users;
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(QJsonDocument(fixture).toJson());
  file.close();

  auto window = viewerWindow();
  pushAndWait(*window, punch(u"7"_s, fixture::kDeviceA));
  ASSERT_FALSE(window->Img_Photo->bitmap().isNull());
  pushAndWait(*window, punch(u"13"_s, fixture::kDeviceA));
  EXPECT_EQ(window->L_viewer_name->text(), u"Huge Photo (Id. 13)"_s);
  EXPECT_TRUE(window->Img_Photo->bitmap().isNull()); // never the previous face
  pushAndWait(*window, punch(u"8"_s, fixture::kDeviceA));
  EXPECT_EQ(window->L_viewer_name->text(), u"Jordi Vidal (Id. 8)"_s);
  EXPECT_FALSE(window->Img_Photo->bitmap().isNull());
}

TEST_F(NothingLostTest, ASearchThatFailsAtOneDeviceIsTriedAgainUntilEveryDeviceIsListed) {
  auto window = viewerWindow();
  m_sim->restart(600000);
  ASSERT_TRUE(waitState(*window, LinkState::Reconnecting));
  punch(u"7"_s, fixture::kDeviceA);
  punch(u"8"_s, fixture::kDeviceB);
  m_sim->failNextAt(u"/api/events/search"_s, 500, 1); // the first device's search
  m_sim->refuseConnections(0);
  ASSERT_TRUE(waitState(*window, LinkState::Connected, kRecover));
  QStringList rows = listed(*window, 2);
  rows.sort();
  EXPECT_EQ(rows, (QStringList{u"Anna Puig (Id. 7), missed"_s, u"Jordi Vidal (Id. 8), missed"_s}));
}

TEST_F(NothingLostTest, ARecoveryAttemptStuckOnAHealedLinkEndsAtItsOwnTimeOut) {
  // The recovery's time-outs are short here; the client's own would hold the attempt for 30 s.
  m_recoveryTimeouts = [](int) { return RecoveryTimeouts{300ms, 800ms}; };
  auto window = viewerWindow();
  m_sim->setPathDelay(u"/api/login"_s, 600000); // the login that follows sticks
  m_sim->restart(1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return status(*window).attempt >= 2; }, kWait))
      << "the stuck attempt held up the next one: " << status(*window).lastError.toStdString();
  m_sim->setPathDelay(u"/api/login"_s, 0);
  ASSERT_TRUE(waitState(*window, LinkState::Connected, kRecover));
  ASSERT_TRUE(m_sim->waitFor([&] { return m_sim->startedFeeds() == 1; }, kWait));
  pushAndWait(*window, punch(u"7"_s, fixture::kDeviceA));
  EXPECT_EQ(window->L_viewer_name->text(), u"Anna Puig (Id. 7)"_s);
}

TEST_F(NothingLostTest, APunchWhoseSessionEndedWhileTheLoginIsRefusedIsListedLate) {
  m_lateAfter = 1500ms;
  m_resetPeriod = 60000ms;
  auto window = viewerWindow();
  recordFrames(*window);
  pushAndWait(*window, punch(u"7"_s, fixture::kDeviceA));
  // The user's call meets the server's session time-out, and the login after it is refused.
  m_sim->failNext(401, R"({"Response": {"code": "10", "message": "Login required."}})");
  m_sim->failNextAt(u"/api/login"_s, 401);
  const MainProbe probe(*window);
  const int handled = probe.messagesHandled();
  m_sim->pushEvent(punch(u"8"_s, fixture::kDeviceA));
  ASSERT_TRUE(QTest::qWaitFor([&] { return probe.messagesHandled() > handled; }, kWait));
  EXPECT_EQ(m_shown, QStringList{u"Anna Puig (Id. 7)"_s}); // the second never showed as if now
  EXPECT_EQ(listed(*window, 1), QStringList{u"Jordi Vidal (Id. 8), late"_s});
  EXPECT_TRUE(waitState(*window, LinkState::LoginRefused, kRecover));
}

TEST_F(NothingLostTest, APunchWhoseSessionEndedShowsThePersonOnceTheNewSessionRuns) {
  auto window = viewerWindow();
  recordFrames(*window);
  m_sim->failNext(401, R"({"Response": {"code": "10", "message": "Login required."}})");
  pushAndWait(*window, punch(u"8"_s, fixture::kDeviceA));
  EXPECT_EQ(m_shown, QStringList{u"Jordi Vidal (Id. 8)"_s});
  EXPECT_FALSE(window->Img_Photo->bitmap().isNull());
  // Shown live: the search of the short gap does not list it again.
  ASSERT_TRUE(waitState(*window, LinkState::Connected, kRecover));
  QTest::qWait(500);
  EXPECT_TRUE(indicator(*window)->missedPunches().empty());
}
