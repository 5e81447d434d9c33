// The server worker against the simulator: results as values, in the order asked, and a shutdown
// that ends a stuck call.
#include "app/serverlink/ServerLink.h"
#include "app/serverlink/ServerThread.h"
#include "bs2-sim/Simulator.h"

#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

class ServerLinkTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_sim = std::make_unique<bs2sim::Simulator>();
    m_sim->start();
    m_thread = std::make_unique<ServerThread>(nullptr, nullptr, [] { return QDateTime(); });
  }
  void TearDown() override {
    m_thread.reset();
    m_sim.reset();
  }
  ServerLink *link() const { return m_thread->link(); }
  LoginRequest goodLogin() const {
    return {
        false,    u"127.0.0.1"_s, QString::number(m_sim->port()), m_sim->adminLogin(), m_sim->adminPassword(),
        u"3000"_s};
  }

  std::unique_ptr<bs2sim::Simulator> m_sim;
  std::unique_ptr<ServerThread> m_thread;
};

} // namespace

TEST_F(ServerLinkTest, LoginTestOutcomesCarryWhatWasTested) {
  m_sim->setLoginVersion(u"2.9.4.12"_s); // a server that names its version in the login reply
  LoginRequest wrong = goodLogin();
  wrong.password = u"wrong"_s;
  struct Case {
    const char *what;
    LoginRequest request;
    bool ok;
    QString error;
  } cases[] = {
      {"good", goodLogin(), true, {}},
      {"refused", wrong, false, u"Invalid Login"_s},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    QSignalSpy tested(link(), &ServerLink::loginTested);
    link()->testLogin(c.request);
    ASSERT_TRUE(tested.wait(10000));
    const auto outcome = tested.first().first().value<LoginOutcome>();
    EXPECT_EQ(outcome.ok, c.ok);
    EXPECT_EQ(outcome.error, c.error);
    EXPECT_EQ(outcome.tested.password, c.request.password);
    EXPECT_EQ(outcome.biostarVersion.has_value(), c.ok);
  }
}

TEST_F(ServerLinkTest, DeviceListComesInTheServersOrderOrWithTheError) {
  QSignalSpy tested(link(), &ServerLink::loginTested);
  QSignalSpy listed(link(), &ServerLink::devicesListed);
  link()->testLogin(goodLogin());
  link()->listDevices();
  ASSERT_TRUE(listed.wait(10000));
  EXPECT_EQ(tested.size(), 1); // the jobs ran in the order asked
  const auto listing = listed.first().first().value<DeviceListing>();
  EXPECT_FALSE(listing.error.has_value());
  QStringList ids;
  for (const DeviceEntry &device : listing.devices)
    ids << device.id;
  EXPECT_EQ(ids, m_sim->deviceIds());

  m_sim->failNext(500);
  link()->listDevices();
  ASSERT_TRUE(listed.wait(10000));
  const auto failed = listed.last().first().value<DeviceListing>();
  EXPECT_EQ(failed.error, std::optional<QString>(u"HTTPProtocolError:500"_s));
  EXPECT_TRUE(failed.devices.empty());
}

TEST_F(ServerLinkTest, JobsRunOneAtATimeInTheOrderAsked) {
  QStringList order;
  QSignalSpy listed(link(), &ServerLink::devicesListed);
  m_sim->setReplyDelay(200);
  link()->testLogin(goodLogin());
  link()->run([&order](TDM_BS2API &) { order << u"first"_s; }); // written only by the worker
  link()->listDevices();
  link()->run([&order](TDM_BS2API &) { order << u"last"_s; });
  std::atomic<bool> done = false;
  link()->run([&done](TDM_BS2API &) { done = true; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 10000));
  EXPECT_EQ(listed.size(), 1);
  const QStringList lines = [&] {
    QStringList l;
    for (const bs2sim::RecordedRequest &r : m_sim->requests())
      l << QString::fromLatin1(r.method) + u" "_s + r.path;
    return l;
  }();
  EXPECT_EQ(lines, (QStringList{u"POST /api/login"_s, u"GET /api/devices"_s}));
  EXPECT_EQ(order, (QStringList{u"first"_s, u"last"_s}));
}

TEST_F(ServerLinkTest, ShutdownEndsACallTheServerNeverAnswers) {
  m_sim->setReplyDelay(120000);
  link()->testLogin(goodLogin());
  ASSERT_TRUE(m_sim->waitFor([&] { return !m_sim->requests().isEmpty(); }, 10000));
  // True: the thread ended within the bound instead of waiting for the client's 30 s time-out.
  EXPECT_TRUE(m_thread->shutdown());
  EXPECT_EQ(m_thread->link(), nullptr);
}

TEST_F(ServerLinkTest, ACancelledTestEndsAtOnceAndTheWorkerGoesOn) {
  QSignalSpy tested(link(), &ServerLink::loginTested);
  m_sim->setReplyDelay(120000); // accepts and never answers within the client's 30 s
  const quint64 stuck = link()->testLogin(goodLogin());
  ASSERT_TRUE(m_sim->waitFor([&] { return !m_sim->requests().isEmpty(); }, 10000));
  // A test queued behind it, cancelled before its turn, sends nothing.
  const quint64 queued = link()->testLogin(goodLogin());
  link()->cancelLoginTest(queued);
  link()->cancelLoginTest(stuck);
  // Wide bound: the point is that it ends long before the 30 s time-out.
  ASSERT_TRUE(QTest::qWaitFor([&] { return tested.size() == 2; }, 10000));
  for (const QList<QVariant> &answer : tested) {
    const auto outcome = answer.first().value<LoginOutcome>();
    EXPECT_FALSE(outcome.ok);
    ASSERT_TRUE(outcome.failure.has_value());
    EXPECT_EQ(outcome.failure->kind, LoginFailureKind::Cancelled);
    EXPECT_EQ(outcome.error, u"The login test was cancelled"_s);
  }
  EXPECT_EQ(m_sim->requests().size(), 1);

  // Nothing stuck: the next test and a cancel of an ended one change nothing.
  m_sim->setReplyDelay(0);
  const quint64 next = link()->testLogin(goodLogin());
  ASSERT_TRUE(tested.wait(10000));
  EXPECT_TRUE(tested.last().first().value<LoginOutcome>().ok);
  link()->cancelLoginTest(next);
  link()->testLogin(goodLogin());
  ASSERT_TRUE(tested.wait(10000));
  EXPECT_TRUE(tested.last().first().value<LoginOutcome>().ok);
}

TEST_F(ServerLinkTest, AFailedTestNamesTheLibrarysWordsApart) {
  QSignalSpy tested(link(), &ServerLink::loginTested);
  LoginRequest closed = goodLogin();
  closed.port = u"1"_s; // nothing listens there
  link()->testLogin(closed);
  ASSERT_TRUE(tested.wait(10000));
  const auto outcome = tested.first().first().value<LoginOutcome>();
  ASSERT_TRUE(outcome.failure.has_value());
  EXPECT_EQ(outcome.failure->text, u"No server answers at 127.0.0.1:1 (connection refused)"_s);
  EXPECT_FALSE(outcome.failure->detail.isEmpty()); // libcurl's own text
  EXPECT_FALSE(outcome.failure->text.contains(outcome.failure->detail));
}
