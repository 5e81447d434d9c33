// The server worker against the simulator: results as values, in the order asked, and a shutdown
// that ends a stuck call.
#include "app/serverlink/ServerLink.h"
#include "app/serverlink/ServerThread.h"
#include "bs2-sim/Simulator.h"

#include <QStringList>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// What the worker hands back, received on the test's thread as the windows receive it: through a
// queued connection. A QSignalSpy records on the worker's thread, and its wait() misses a result
// that came before the wait began, as it does on a two-core machine where the worker runs at once.
template <typename Value> class Received {
public:
  template <typename Signal> Received(ServerLink *link, Signal signal) {
    QObject::connect(link, signal, &m_receiver, [this](const Value &value) { m_values.push_back(value); });
  }
  // Until `count` have come in all.
  bool waitFor(std::size_t count) {
    return QTest::qWaitFor([&] { return m_values.size() >= count; }, 10000);
  }
  std::size_t size() const { return m_values.size(); }
  const Value &first() const { return m_values.front(); }
  const Value &last() const { return m_values.back(); }
  const std::vector<Value> &all() const { return m_values; }

private:
  QObject m_receiver;
  std::vector<Value> m_values;
};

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
    std::optional<WorkerError::Kind> kind;
  } cases[] = {
      {"good", goodLogin(), true, {}, std::nullopt},
      {"refused", wrong, false, u"Invalid Login"_s, WorkerError::Kind::LoginRefused},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Received<LoginOutcome> tested(link(), &ServerLink::loginTested);
    link()->testLogin(c.request);
    ASSERT_TRUE(tested.waitFor(1));
    const LoginOutcome &outcome = tested.first();
    EXPECT_EQ(!outcome.error, c.ok);
    EXPECT_EQ(outcome.error ? outcome.error->text : QString(), c.error);
    EXPECT_EQ(outcome.error ? std::optional(outcome.error->kind) : std::nullopt, c.kind);
    EXPECT_EQ(outcome.tested.password, c.request.password);
    EXPECT_EQ(outcome.biostarVersion.has_value(), c.ok);
  }
}

TEST_F(ServerLinkTest, DeviceListComesInTheServersOrderOrWithTheError) {
  Received<LoginOutcome> tested(link(), &ServerLink::loginTested);
  Received<DeviceListing> listed(link(), &ServerLink::devicesListed);
  link()->testLogin(goodLogin());
  link()->listDevices();
  ASSERT_TRUE(listed.waitFor(1));
  EXPECT_EQ(tested.size(), 1u); // the jobs ran in the order asked
  const DeviceListing &listing = listed.first();
  EXPECT_FALSE(listing.error.has_value());
  QStringList ids;
  for (const DeviceEntry &device : listing.devices)
    ids << device.id;
  EXPECT_EQ(ids, m_sim->deviceIds());

  m_sim->failNext(500);
  link()->listDevices();
  ASSERT_TRUE(listed.waitFor(2));
  const DeviceListing &failed = listed.last();
  ASSERT_TRUE(failed.error.has_value());
  EXPECT_EQ(failed.error->text, u"HTTPProtocolError:500"_s);
  EXPECT_EQ(failed.error->kind, WorkerError::Kind::HttpStatus);
  EXPECT_TRUE(failed.devices.empty());
}

TEST_F(ServerLinkTest, JobsRunOneAtATimeInTheOrderAsked) {
  QStringList order;
  Received<DeviceListing> listed(link(), &ServerLink::devicesListed);
  m_sim->setReplyDelay(200);
  link()->testLogin(goodLogin());
  link()->run([&order](TDM_BS2API &) { order << u"first"_s; }); // written only by the worker
  link()->listDevices();
  link()->run([&order](TDM_BS2API &) { order << u"last"_s; });
  std::atomic<bool> done = false;
  link()->run([&done](TDM_BS2API &) { done = true; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 10000));
  ASSERT_TRUE(listed.waitFor(1)); // sent before `done`, received through the event loop
  EXPECT_EQ(listed.size(), 1u);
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
  Received<LoginOutcome> tested(link(), &ServerLink::loginTested);
  m_sim->setReplyDelay(120000); // accepts and never answers within the client's 30 s
  const quint64 stuck = link()->testLogin(goodLogin());
  ASSERT_TRUE(m_sim->waitFor([&] { return !m_sim->requests().isEmpty(); }, 10000));
  // A test queued behind it, cancelled before its turn, sends nothing.
  const quint64 queued = link()->testLogin(goodLogin());
  link()->cancelLoginTest(queued);
  link()->cancelLoginTest(stuck);
  // Wide bound: the point is that it ends long before the 30 s time-out.
  ASSERT_TRUE(tested.waitFor(2));
  for (const LoginOutcome &outcome : tested.all()) {
    ASSERT_TRUE(outcome.error.has_value());
    EXPECT_EQ(outcome.error->kind, WorkerError::Kind::Cancelled);
    ASSERT_TRUE(outcome.error->login.has_value());
    EXPECT_EQ(outcome.error->login->kind, LoginFailureKind::Cancelled);
    EXPECT_EQ(outcome.error->text, u"The login test was cancelled"_s);
  }
  EXPECT_EQ(m_sim->requests().size(), 1);

  // Nothing stuck: the next test and a cancel of an ended one change nothing.
  m_sim->setReplyDelay(0);
  const quint64 next = link()->testLogin(goodLogin());
  ASSERT_TRUE(tested.waitFor(3));
  EXPECT_FALSE(tested.last().error.has_value());
  link()->cancelLoginTest(next);
  link()->testLogin(goodLogin());
  ASSERT_TRUE(tested.waitFor(4));
  EXPECT_FALSE(tested.last().error.has_value());
  EXPECT_EQ(tested.size(), 4u);
}

TEST_F(ServerLinkTest, AFailedTestNamesTheLibrarysWordsApart) {
  Received<LoginOutcome> tested(link(), &ServerLink::loginTested);
  LoginRequest closed = goodLogin();
  closed.port = u"1"_s; // nothing listens there
  link()->testLogin(closed);
  ASSERT_TRUE(tested.waitFor(1));
  const LoginOutcome &outcome = tested.first();
  ASSERT_TRUE(outcome.error.has_value());
  EXPECT_EQ(outcome.error->kind, WorkerError::Kind::Transport);
  ASSERT_TRUE(outcome.error->login.has_value());
  const LoginFailure &failure = *outcome.error->login;
  EXPECT_EQ(failure.text, u"No server answers at 127.0.0.1:1 (connection refused)"_s);
  EXPECT_FALSE(failure.detail.isEmpty()); // libcurl's own text
  EXPECT_FALSE(failure.text.contains(failure.detail));
}
