// The link supervisor on the event loop, with a test clock.
#include "app/viewercore/LinkDriver.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using viewercore::LinkDriver;
using viewercore::LinkState;

namespace {

class LinkDriverTest : public ::testing::Test {
protected:
  QDateTime m_now = QDateTime(QDate(2026, 12, 20), QTime(9, 0), Qt::UTC);
  LinkDriver m_driver{[this] { return m_now; }, [] { return 0.5; }};
  QSignalSpy m_due{&m_driver, &LinkDriver::attemptDue};
  QSignalSpy m_changed{&m_driver, &LinkDriver::statusChanged};
};

} // namespace

TEST_F(LinkDriverTest, SaysOnceWhenTheWaitIsOver) {
  m_driver.attemptStarted();
  m_driver.lost(u"The remote host closed the connection"_s);
  EXPECT_EQ(m_driver.status().state, LinkState::Reconnecting);
  EXPECT_EQ(m_changed.count(), 2);

  // Half-way: the countdown moves, no attempt yet.
  m_now = m_now.addMSecs(500);
  m_driver.poll();
  EXPECT_EQ(m_due.count(), 0);
  EXPECT_EQ(m_changed.count(), 3);

  m_now = m_now.addMSecs(500);
  m_driver.poll();
  m_driver.poll();
  EXPECT_EQ(m_due.count(), 1);

  // The attempt starts and fails: the next wait gets its own signal.
  m_driver.attemptStarted();
  m_driver.lost(u"Connection refused"_s);
  m_now = m_now.addSecs(2);
  m_driver.poll();
  EXPECT_EQ(m_due.count(), 2);
}

TEST_F(LinkDriverTest, NothingIsDueWhileConnectingOrConnected) {
  m_driver.attemptStarted();
  m_driver.lost(u"closed"_s);
  m_driver.attemptStarted();
  m_now = m_now.addSecs(60);
  m_driver.poll();
  m_driver.connected();
  m_now = m_now.addSecs(60);
  m_driver.poll();
  EXPECT_EQ(m_due.count(), 0);
  EXPECT_EQ(m_driver.viewerLine(), QString());
}

TEST_F(LinkDriverTest, ItsTimerFiresTheAttempt) {
  m_driver.attemptStarted();
  m_driver.lost(u"closed"_s);
  m_now = m_now.addSecs(5);
  EXPECT_TRUE(m_due.wait(10000));
  EXPECT_EQ(m_due.count(), 1);
}

TEST_F(LinkDriverTest, TheViewerLineAndTooltipUseItsClock) {
  m_driver.attemptStarted();
  m_driver.loginRefused(u"Invalid Login"_s);
  m_now = m_now.addSecs(60);
  EXPECT_EQ(m_driver.viewerLine(), u"The server refused the login - next try in 4 min"_s);
  EXPECT_TRUE(m_driver.tooltip().contains(u"Last error: Invalid Login"_s));
}

namespace {
QStringList *g_logged = nullptr;
void keepInfo(QtMsgType type, const QMessageLogContext &, const QString &text) {
  if (type == QtInfoMsg && g_logged)
    g_logged->append(text);
}
} // namespace

TEST_F(LinkDriverTest, LogsEachStateChangeOnceWithItsReason) {
  QStringList logged;
  g_logged = &logged;
  const QtMessageHandler previous = qInstallMessageHandler(keepInfo);
  m_driver.attemptStarted();
  m_driver.connected();
  m_driver.lost(u"The remote host closed the connection"_s);
  m_driver.lost(u"No pong"_s); // the same outage: no new line
  m_driver.attemptStarted();
  m_driver.loginRefused(u"Invalid Login"_s);
  qInstallMessageHandler(previous);
  g_logged = nullptr;
  EXPECT_EQ(logged,
            (QStringList{u"Link to the server: Connecting"_s, u"Link to the server: Connected"_s,
                         u"Link to the server: Lost, reconnecting (The remote host closed the connection)"_s,
                         u"Link to the server: Connecting"_s,
                         u"Link to the server: Login refused (Invalid Login)"_s}));
}
