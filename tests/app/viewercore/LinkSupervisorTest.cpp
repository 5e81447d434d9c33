#include "app/viewercore/LinkSupervisor.h"

#include "app/viewercore/AutoReconnect.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;
using viewercore::LinkState;
using viewercore::LinkSupervisor;

namespace {

const QDateTime t0 = QDateTime(QDate(2026, 12, 20), QTime(9, 0), Qt::UTC);

// No jitter: the middle of the random range.
LinkSupervisor steady() {
  return LinkSupervisor([] { return 0.5; });
}

qint64 msToNextTry(const LinkSupervisor &supervisor, const QDateTime &now) {
  return now.msecsTo(*supervisor.status().nextTry);
}

} // namespace

TEST(LinkSupervisor, BacksOffExponentiallyUpToThirtySeconds) {
  LinkSupervisor supervisor = steady();
  supervisor.attemptStarted(t0);
  QDateTime now = t0;
  std::vector<qint64> waits;
  for (int i = 0; i < 8; ++i) {
    supervisor.lost(u"refused"_s, now);
    waits.push_back(msToNextTry(supervisor, now));
    now = *supervisor.status().nextTry;
    EXPECT_FALSE(supervisor.attemptDue(now.addMSecs(-1)));
    EXPECT_TRUE(supervisor.attemptDue(now));
    supervisor.attemptStarted(now);
  }
  EXPECT_EQ(waits, (std::vector<qint64>{1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000}));
  EXPECT_EQ(supervisor.status().attempt, 8);
}

TEST(LinkSupervisor, JitterStaysWithinTwentyPercent) {
  struct Case {
    double random;
    qint64 expectedMs; // of the 8 s step
  };
  const Case cases[] = {{0.0, 6400}, {0.25, 7200}, {0.5, 8000}, {0.999999, 9600}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.random);
    LinkSupervisor supervisor([&] { return c.random; });
    supervisor.attemptStarted(t0);
    for (int i = 0; i < 3; ++i)
      supervisor.lost(u"x"_s, t0), supervisor.attemptStarted(t0);
    supervisor.lost(u"x"_s, t0);
    EXPECT_NEAR(static_cast<double>(msToNextTry(supervisor, t0)), static_cast<double>(c.expectedMs), 1.0);
  }
}

TEST(LinkSupervisor, ALinkThatHeldStartsTheSequenceOver) {
  struct Case {
    const char *label;
    int heldSeconds;
    qint64 expectedWaitMs;
  };
  // Three failed retries (1, 2, 4 s) came before the link came back.
  const Case cases[] = {
      {"fell again at once: the next step", 10, 8000},
      {"held a minute: from the first step", 60, 1000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    LinkSupervisor supervisor = steady();
    supervisor.attemptStarted(t0);
    for (int i = 0; i < 3; ++i)
      supervisor.lost(u"x"_s, t0), supervisor.attemptStarted(t0);
    supervisor.connected(t0);
    const QDateTime lostAt = t0.addSecs(c.heldSeconds);
    supervisor.lost(u"closed"_s, lostAt);
    EXPECT_EQ(msToNextTry(supervisor, lostAt), c.expectedWaitMs);
  }
}

TEST(LinkSupervisor, SeveralSignsOfOneLossWaitForOneStep) {
  LinkSupervisor supervisor = steady();
  supervisor.attemptStarted(t0);
  supervisor.connected(t0);
  supervisor.lost(u"The remote host closed the connection"_s, t0.addSecs(100));
  const QDateTime firstTry = *supervisor.status().nextTry;
  supervisor.lost(u"No pong"_s, t0.addSecs(100).addMSecs(500));
  EXPECT_EQ(*supervisor.status().nextTry, firstTry);
  EXPECT_EQ(supervisor.status().attempt, 1);
  EXPECT_EQ(supervisor.status().lastError, u"No pong"_s);
  EXPECT_EQ(supervisor.status().since, t0.addSecs(100));
}

TEST(LinkSupervisor, ARefusedLoginIsRetriedEveryFiveMinutes) {
  LinkSupervisor supervisor = steady();
  supervisor.attemptStarted(t0);
  supervisor.loginRefused(u"Invalid Login"_s, t0);
  EXPECT_EQ(supervisor.status().state, LinkState::LoginRefused);
  EXPECT_FALSE(supervisor.attemptDue(t0.addSecs(299)));
  EXPECT_TRUE(supervisor.attemptDue(t0.addSecs(300)));
  // Refused again: again five minutes, never faster.
  supervisor.attemptStarted(t0.addSecs(300));
  supervisor.loginRefused(u"Invalid Login"_s, t0.addSecs(300));
  EXPECT_EQ(msToNextTry(supervisor, t0.addSecs(300)), 300000);
}

TEST(LinkSupervisor, NoAttemptIsDueWhileConnectedConnectingOrNotConfigured) {
  LinkSupervisor supervisor = steady();
  supervisor.notConfigured(t0);
  EXPECT_FALSE(supervisor.attemptDue(t0.addSecs(3600)));
  supervisor.attemptStarted(t0);
  EXPECT_FALSE(supervisor.attemptDue(t0.addSecs(3600)));
  supervisor.connected(t0);
  EXPECT_FALSE(supervisor.attemptDue(t0.addSecs(3600)));
}

TEST(LinkSupervisor, SaysTheStateInTheViewerLineAndTheTooltip) {
  LinkSupervisor supervisor = steady();
  supervisor.attemptStarted(t0);
  supervisor.connected(t0);
  EXPECT_EQ(supervisor.viewerLine(t0), QString());
  EXPECT_EQ(supervisor.tooltip(t0), u"Connected since 2026-12-20 09:00:00"_s);

  // The fifth step: 16 s to wait, 8.2 s of it gone shows 8 s (a started second counts).
  for (int i = 0; i < 4; ++i)
    supervisor.lost(u"x"_s, t0), supervisor.attemptStarted(t0);
  supervisor.lost(u"The remote host closed the connection"_s, t0);
  const QDateTime now = t0.addMSecs(8200);
  EXPECT_EQ(supervisor.viewerLine(now), u"No connection to the server - reconnecting in 8 s"_s);
  EXPECT_EQ(supervisor.tooltip(now), u"Lost, reconnecting since 2026-12-20 09:00:00\nAttempt 5\n"
                                     u"Last error: The remote host closed the connection\n"
                                     u"Next attempt in 8 s"_s);

  supervisor.loginRefused(u"Invalid Login"_s, t0);
  EXPECT_EQ(supervisor.viewerLine(t0), u"The server refused the login - next try in 5 min"_s);
}

TEST(LinkSupervisor, ALateSignOfLossKeepsTheRefusedLoginsSlowRetry) {
  LinkSupervisor supervisor = steady();
  supervisor.attemptStarted(t0);
  supervisor.loginRefused(u"Invalid Login"_s, t0);
  supervisor.lost(u"The remote host closed the connection"_s, t0.addSecs(1));
  EXPECT_EQ(supervisor.status().state, LinkState::LoginRefused);
  EXPECT_EQ(supervisor.status().lastError, u"Invalid Login"_s);
  EXPECT_EQ(msToNextTry(supervisor, t0), 300000);

  // Without a stored connection a loss starts nothing either.
  supervisor.notConfigured(t0);
  supervisor.lost(u"closed"_s, t0);
  EXPECT_EQ(supervisor.status().state, LinkState::NotConfigured);
  EXPECT_FALSE(supervisor.status().nextTry);
}

TEST(LinkSupervisor, ATransportFailureAfterARefusalBacksOffFromTheFirstStep) {
  LinkSupervisor supervisor = steady();
  supervisor.attemptStarted(t0);
  supervisor.loginRefused(u"Invalid Login"_s, t0);
  supervisor.attemptStarted(t0.addSecs(300));
  supervisor.lost(u"Connection refused"_s, t0.addSecs(300));
  EXPECT_EQ(supervisor.status().state, LinkState::Reconnecting);
  EXPECT_EQ(msToNextTry(supervisor, t0.addSecs(300)), 1000);
}

TEST(RecoveryTimeoutsTest, ShortAtFirstSoThatAStuckAttemptGivesWayLongerAsTheOutageGoesOn) {
  using std::chrono::milliseconds;
  const struct {
    int attempt;
    milliseconds whole;
  } cases[] = {{1, milliseconds(6000)},  {2, milliseconds(6000)},  {3, milliseconds(12000)},
               {4, milliseconds(24000)}, {5, milliseconds(30000)}, {40, milliseconds(30000)}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.attempt);
    const RecoveryTimeouts timeouts = recoveryTimeouts(c.attempt);
    EXPECT_EQ(timeouts.whole, c.whole);
    EXPECT_LE(timeouts.connect, timeouts.whole);
    EXPECT_LE(timeouts.connect, milliseconds(4000));
  }
}

TEST(LinkSupervisorTest, AnEndedSessionOfAWorkingLinkIsTriedAgainAtTheFirstStep) {
  // Sessions that end every 20 s must not climb the back-off as a flapping link does.
  LinkSupervisor supervisor = steady();
  QDateTime now = t0;
  for (int i = 0; i < 6; ++i) {
    supervisor.attemptStarted(now);
    supervisor.connected(now);
    now = now.addSecs(20);
    supervisor.sessionEnded(u"The server ended the session"_s, now);
    EXPECT_EQ(supervisor.status().attempt, 1);
    EXPECT_EQ(msToNextTry(supervisor, now), 1000);
    now = now.addSecs(1);
  }
  // The same short links lost otherwise do climb it.
  supervisor.attemptStarted(now);
  supervisor.connected(now);
  supervisor.lost(u"The server closed the event channel"_s, now.addSecs(20));
  EXPECT_EQ(supervisor.status().attempt, 2);
}

TEST(LinkSupervisorTest, ALinkNeverUpIsNotCalledLost) {
  // A start with the server down: the attempts fail before the link was ever up.
  LinkSupervisor supervisor = steady();
  supervisor.attemptStarted(t0);
  supervisor.lost(u"refused"_s, t0);
  EXPECT_TRUE(supervisor.tooltip(t0).startsWith(u"Not connected yet, retrying since 2026-12-20 09:00:00\n"_s))
      << supervisor.tooltip(t0).toStdString();
  QDateTime now = *supervisor.status().nextTry;
  supervisor.attemptStarted(now);
  EXPECT_FALSE(supervisor.tooltip(now).contains(u"Lost"_s)) << supervisor.tooltip(now).toStdString();
  // Once it was up, losing it is a loss; a connection stored anew starts over.
  supervisor.connected(now);
  supervisor.lost(u"closed"_s, now);
  EXPECT_TRUE(supervisor.tooltip(now).startsWith(u"Lost, reconnecting since "_s))
      << supervisor.tooltip(now).toStdString();
  supervisor.notConfigured(now);
  supervisor.attemptStarted(now);
  supervisor.lost(u"refused"_s, now);
  EXPECT_TRUE(supervisor.tooltip(now).startsWith(u"Not connected yet, retrying since "_s))
      << supervisor.tooltip(now).toStdString();
}

TEST(LinkSupervisorTest, ReconnectingSinceIsTheLossNotTheLatestAttempt) {
  LinkSupervisor supervisor = steady();
  supervisor.attemptStarted(t0);
  supervisor.connected(t0);
  const QDateTime lostAt = t0.addSecs(100);
  supervisor.lost(u"closed"_s, lostAt);
  // Three attempts fail, each a while later; the outage still began at the loss.
  QDateTime now = lostAt;
  for (int i = 0; i < 3; ++i) {
    now = *supervisor.status().nextTry;
    supervisor.attemptStarted(now);
    EXPECT_TRUE(supervisor.tooltip(now).contains(u"\nLost since 2026-12-20 09:01:40"_s))
        << supervisor.tooltip(now).toStdString();
    supervisor.lost(u"refused"_s, now);
  }
  EXPECT_EQ(supervisor.status().lostSince, lostAt);
  EXPECT_EQ(supervisor.status().since, now); // the state itself was entered by the last failure
  EXPECT_TRUE(supervisor.tooltip(now).startsWith(u"Lost, reconnecting since 2026-12-20 09:01:40\n"_s))
      << supervisor.tooltip(now).toStdString();

  // Back, then lost again: a new outage with its own moment.
  supervisor.attemptStarted(now);
  supervisor.connected(now);
  EXPECT_FALSE(supervisor.status().lostSince.isValid());
  supervisor.lost(u"closed"_s, now.addSecs(500));
  EXPECT_EQ(supervisor.status().lostSince, now.addSecs(500));
}
