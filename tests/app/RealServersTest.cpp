// The program on replies in the shapes real servers send: one unreadable row never costs the rest
// (device page, missed list), a 401 without a body ends the session, a busy server's Retry-After is
// honoured, an event with an empty user id has no person, and the start-up test's session is ended.
#include "AppFixture.h"

#include "app/bottombar/AppBottomPanel.h"
#include "app/bottombar/LinkStateIndicator.h"
#include "app/viewer/LinkController.h"
#include "app/viewer/PhotoView.h"
#include "app/viewercore/LinkSupervisor.h"
#include "bs2-sim/Simulator.h"

#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QTest>

using namespace Qt::StringLiterals;
using viewercore::LinkState;

namespace {

constexpr int kWait = 15000;
constexpr int kRecover = 45000;

} // namespace

class RealServersTest : public AppFixture {
protected:
  static const viewercore::LinkStatus &status(TFMain &window) {
    return MainProbe(window).linkController()->driver().status();
  }
  static LinkStateIndicator *indicator(TFMain &window) { return window.FAppBottomPanel->imgLinkState; }
};

TEST_F(RealServersTest, ADeviceRowThatCannotBeReadIsShownMarkedAndTheOthersAsEver) {
  startServer();
  provisionGoodConnection();
  m_sim->omitDeviceTypeName({fixture::kDeviceB});
  auto window = startWindow();
  QTest::mouseClick(window->FAppBottomPanel->imgSettings, Qt::LeftButton);
  waitDevices(*window);
  EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'\n').toStdString();
  QStringList names;
  for (QFrame *row : window->SB_Devices->widget()->findChildren<QFrame *>())
    if (row->objectName().startsWith(u"device_"_s))
      names << row->objectName() + u": "_s + row->findChild<QLabel *>(u"L_device_name"_s)->text();
  names.sort();
  EXPECT_EQ(names,
            (QStringList{u"device_101: Main Entrance"_s, u"device_102: Warehouse Door (not fully read)"_s,
                         u"device_103: Parking Barrier"_s, u"device_104: Canteen"_s, u"device_105: Roof"_s}));
  QFrame *marked = window->SB_Devices->widget()->findChild<QFrame *>(u"device_102"_s);
  ASSERT_NE(marked, nullptr);
  EXPECT_TRUE(marked->toolTip().contains(u"device_type_id.name"_s)) << marked->toolTip().toStdString();
}

TEST_F(RealServersTest, ALogRowThatCannotBeReadIsCountedAndTheOtherPunchesListed) {
  auto window = viewerWindow();
  m_sim->restart(600000);
  ASSERT_TRUE(QTest::qWaitFor([&] { return status(*window).state == LinkState::Reconnecting; }, kWait));
  m_sim->logEvent(m_sim->punchEventFor(u"7"_s, fixture::kDeviceA));
  m_sim->logEvent(m_sim->punchEventFor(u"8"_s, fixture::kDeviceA));
  m_sim->omitEventId({u"8"_s}); // a server whose row has no "id"
  m_sim->refuseConnections(0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return status(*window).state == LinkState::Connected; }, kRecover));
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return indicator(*window)->toolTip().contains(u"could not be read"_s); }, kWait))
      << indicator(*window)->toolTip().toStdString();
  ASSERT_EQ(indicator(*window)->missedPunches().size(), 1u);
  EXPECT_EQ(indicator(*window)->missedPunches()[0].person, u"Anna Puig (Id. 7)"_s);
  indicator(*window)->openMissedList();
  ASSERT_NE(indicator(*window)->missedList(), nullptr);
  // Under the outage's heading: the row, then the count of what could not be read.
  EXPECT_EQ(indicator(*window)->missedList()->item(2)->text(), u"1 event could not be read"_s);
}

TEST_F(RealServersTest, A401WithoutABodyEndsTheSessionAndThePersonStillShows) {
  auto window = viewerWindow();
  m_sim->failNext(bs2sim::CannedReply{401, {}, true, {}}); // a gateway's 401
  pushAndWait(*window, m_sim->punchEventFor(u"8"_s, fixture::kDeviceA));
  EXPECT_EQ(window->L_viewer_name->text(), u"Jordi Vidal (Id. 8)"_s);
  EXPECT_FALSE(window->Img_Photo->bitmap().isNull());
  EXPECT_TRUE(requestLines().contains(u"POST /api/login"_s)); // logged in again
  EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'\n').toStdString();
}

TEST_F(RealServersTest, ABusyServersRetryAfterIsWaitedForBeforeTheNextAttempt) {
  const QDateTime start(QDate(2026, 3, 4), QTime(5, 6, 7));
  QDateTime clock = start;
  m_linkClock = [&clock] { return clock; };
  auto window = viewerWindow();
  m_sim->failNext(bs2sim::CannedReply{429, {}, false, "40"}, 5); // the login after the restart
  m_sim->restart(1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return status(*window).state == LinkState::Reconnecting; }, kWait));
  // The back-off's steps pass on the recovery's own clock until an attempt meets the busy server.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        if (status(*window).lastError == u"HTTPProtocolError:429"_s)
          return true;
        if (status(*window).state == LinkState::Reconnecting) {
          clock = clock.addSecs(1);
          MainProbe(*window).linkController()->driver().poll();
        }
        return false;
      },
      kRecover))
      << status(*window).lastError.toStdString();
  ASSERT_TRUE(status(*window).nextTry.has_value());
  EXPECT_GE(clock.secsTo(*status(*window).nextTry), 39);
}

TEST_F(RealServersTest, AnEventWithAnEmptyUserIdIsAnEventWithoutAPerson) {
  auto window = viewerWindow();
  pushAndWait(*window, bs2sim::punchEvent(QString(), fixture::kDeviceA, 4867, QString(), u"Main Entrance"_s)
                           .replace(R"("Event":{)", R"("Event":{"user_id":{"user_id":"","name":""},)"));
  EXPECT_EQ(window->L_viewer_name->text(), u"Identify success (face)"_s);
  for (const QString &line : requestLines())
    EXPECT_FALSE(line.startsWith(u"GET /api/users"_s)) << line.toStdString();
}

TEST_F(RealServersTest, TheStartUpTestsSessionEndsOnceTheViewerHasItsOwn) {
  startServer();
  provisionGoodConnection();
  auto window = startWindow();
  ASSERT_TRUE(m_sim->waitFor([&] { return m_sim->startedFeeds() == 1; }, kWait));
  const QStringList lines = requestLines();
  const qsizetype second = lines.lastIndexOf(u"POST /api/login"_s);
  ASSERT_GT(second, lines.indexOf(u"POST /api/login"_s)) << lines.join(u'\n').toStdString();
  EXPECT_TRUE(lines.mid(second).contains(u"POST /api/logout"_s)) << lines.join(u'\n').toStdString();
  // The session that went was not the viewer's: its feed runs on.
  pushAndWait(*window, m_sim->punchEventFor(u"7"_s, fixture::kDeviceA));
  EXPECT_EQ(window->L_viewer_name->text(), u"Anna Puig (Id. 7)"_s);
}
