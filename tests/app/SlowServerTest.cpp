// A slow or stuck server never freezes the window: the calls run on the server worker, the
// controls show that they are busy, a second click sends nothing, and closing ends a stuck call.
#include "AppFixture.h"

#include "app/bottombar/AppBottomPanel.h"
#include "app/bottombar/LinkStateIndicator.h"
#include "app/config/AppConfig.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The call a case watches is held this long, or until the test lets it go.
constexpr int kSlowReplyMs = 60000;
// A server that accepts and never answers within the client's 30 s time-out.
constexpr int kStuckReplyMs = 120000;
// What a queued no-op may take on a loaded 2-core CI machine. The goal is far lower (a few
// milliseconds); bench/app measures it. A frozen window would wait for the whole slow reply.
constexpr qint64 kResponsiveBoundMs = 1000;

// Posts a no-op to the window's event loop and returns how long it took to run.
qint64 noOpLatency() {
  QElapsedTimer clock;
  clock.start();
  qint64 latency = -1;
  QTimer::singleShot(0, [&] { latency = clock.elapsed(); });
  EXPECT_TRUE(QTest::qWaitFor([&] { return latency >= 0; }, 15000));
  return latency;
}

} // namespace

class SlowServerTest : public AppFixture {
protected:
  bool requested(const QString &line) const { return requestLines().contains(line); }
  // Holds (or with 0, lets go) the replies to the path of a request line such as "GET /api/devices".
  void holdReplies(const QString &line, int ms) { m_sim->setPathDelay(line.section(u' ', 1), ms); }
  int count(const QString &line) const { return int(requestLines().count(line)); }
};

TEST_F(SlowServerTest, TheWindowAnswersWhileASlowCallRuns) {
  struct Case {
    const char *what;
    std::function<void(TFMain &)> start; // starts the call
    QString request;                     // the request the server holds
    std::function<bool(TFMain &)> done;  // the call's result is on screen
  };
  const Case cases[] = {
      {"getUser of a punch",
       [this](TFMain &) { m_sim->pushEvent(m_sim->punchEventFor(u"7"_s, fixture::kDeviceA)); },
       u"GET /api/users/7"_s, [](TFMain &w) { return w.L_viewer_name->text() == u"Anna Puig (Id. 7)"_s; }},
      {"login test", [](TFMain &w) { w.FAppConfig->btn_try_api_loginClick(); }, u"POST /api/login"_s,
       [](TFMain &w) { return !AppConfigProbe(*w.FAppConfig).loginTestRunning(); }},
      {"device list", [](TFMain &w) { w.VisualitzaAplicacio(); }, u"GET /api/devices"_s,
       [](TFMain &w) { return !MainProbe(w).devicesLoading(); }},
  };
  auto window = viewerWindow();
  window->FAppConfig->E_bs2_password->setText(fixture::kPassword);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    m_sim->clearRequests();
    holdReplies(c.request, kSlowReplyMs);
    c.start(*window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return requested(c.request); }, 15000));
    const qint64 latency = noOpLatency();
    // The no-op ran while the server still held the call: nothing waited for the reply.
    EXPECT_FALSE(c.done(*window));
    EXPECT_LT(latency, kResponsiveBoundMs);
    holdReplies(c.request, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return c.done(*window); }, 15000));
  }
  EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'\n').toStdString();
}

TEST_F(SlowServerTest, ABurstOfPunchesIsShownInOrderEachPersonFetchedOnce) {
  auto window = viewerWindow();
  QStringList shown;
  const MainProbe probe(*window);
  QObject::connect(&probe, &MainProbe::frameShown, window.get(),
                   [&] { shown.append(window->L_viewer_name->text()); });
  m_sim->setReplyDelay(300);
  const QString users[] = {u"7"_s, u"8"_s, u"9"_s, u"7"_s};
  for (const QString &user : users)
    m_sim->pushEvent(m_sim->punchEventFor(user, fixture::kDeviceA));
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown.size() == 4; }, 20000)) << shown.join(u", "_s).toStdString();
  EXPECT_EQ(shown, (QStringList{u"Anna Puig (Id. 7)"_s, u"Jordi Vidal (Id. 8)"_s, u"Marta Soler (Id. 9)"_s,
                                u"Anna Puig (Id. 7)"_s}));
  // One getUser for each punch; they may run side by side, so they may reach the server in any order.
  QStringList lines = requestLines();
  lines.sort();
  EXPECT_EQ(lines, (QStringList{u"GET /api/users/7"_s, u"GET /api/users/7"_s, u"GET /api/users/8"_s,
                                u"GET /api/users/9"_s}));
}

TEST_F(SlowServerTest, ASecondClickWhileACallRunsSendsNoSecondRequest) {
  auto window = viewerWindow();
  TFAppConfig *config = window->FAppConfig;
  TFAppBottomPanel *bar = window->FAppBottomPanel;
  config->E_bs2_password->setText(fixture::kPassword);
  struct Case {
    const char *what;
    std::function<void()> click;
    QString request;
    std::function<void()> expectBusy;
    std::function<bool()> running;
  };
  const Case cases[] = {
      {"login test",
       [&] {
         QTest::mouseClick(config->btn_try_api_login, Qt::LeftButton);
         config->btn_try_api_loginClick(); // the Enter key's way in
       },
       u"POST /api/login"_s,
       [&] {
         EXPECT_EQ(config->btn_try_api_login->text(), u"Testing..."_s);
         EXPECT_FALSE(config->btn_try_api_login->isEnabled());
         EXPECT_EQ(config->cursor().shape(), Qt::WaitCursor);
       },
       [&] { return AppConfigProbe(*config).loginTestRunning(); }},
      {"device list",
       [&] {
         window->VisualitzaAplicacio();
         QTest::mouseClick(bar->btnRefresh_A, Qt::LeftButton);
         window->btnRefreshClick();
       },
       u"GET /api/devices"_s,
       [&] {
         EXPECT_EQ(window->L_Devices->text(), u"Devices (loading...)"_s);
         EXPECT_FALSE(bar->btnRefresh_A->isEnabled());
         EXPECT_EQ(window->TI_aplicacio->cursor().shape(), Qt::WaitCursor);
       },
       [&] { return MainProbe(*window).devicesLoading(); }},
      {"viewer reopening",
       [&] {
         window->VisualitzaViewer();
         window->VisualitzaViewer();
       },
       u"POST /api/logout"_s, [&] { EXPECT_EQ(window->TI_Viewer->cursor().shape(), Qt::WaitCursor); },
       [&] { return MainProbe(*window).viewerOpening(); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    holdReplies(c.request, kSlowReplyMs);
    m_sim->clearRequests();
    c.click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return requested(c.request); }, 15000));
    ASSERT_TRUE(c.running());
    c.expectBusy();
    holdReplies(c.request, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !c.running(); }, 15000));
    EXPECT_EQ(count(c.request), 1) << requestLines().join(u", "_s).toStdString();
  }
  EXPECT_EQ(config->btn_try_api_login->text(), u"Try Biostar2 local API Login "_s);
  EXPECT_TRUE(config->btn_try_api_login->isEnabled());
  EXPECT_EQ(window->L_Devices->text(), u"Devices"_s);
  EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'\n').toStdString();
}

TEST_F(SlowServerTest, AgainstAStuckServerTheWindowShowsAtOnceAndClosingEndsTheStuckCall) {
  startServer();
  provisionGoodConnection();
  m_sim->setReplyDelay(kStuckReplyMs);
  auto window = std::make_unique<TFMain>(seams());
  window->show();
  TFAppConfig *config = window->FAppConfig;

  // Shown while the start-up test is still on its way, with the fields filled.
  EXPECT_FALSE(MainProbe(*window).isStarted());
  EXPECT_EQ(window->TC->currentWidget(), window->TI_config);
  EXPECT_EQ(config->E_bs2_api_ip->text(), u"127.0.0.1"_s);
  EXPECT_EQ(config->E_bs2_api_port->text(), QString::number(m_sim->port()));
  EXPECT_EQ(config->E_bs2_userid->text(), fixture::kAdmin);
  EXPECT_EQ(config->L_bs2_api_header->text(), u"BIOSTAR2 API COMMUNICATION - TESTING..."_s);
  EXPECT_EQ(config->btn_try_api_login->text(), u"Testing..."_s);
  // The bar with the link's dot, connecting; its way back waits for the test.
  EXPECT_TRUE(window->FAppBottomPanel->isVisible());
  EXPECT_FALSE(window->FAppBottomPanel->Btn_AccesAplicacio->isEnabled());
  EXPECT_EQ(window->FAppBottomPanel->imgLinkState->state(), viewercore::LinkState::Connecting);
  ASSERT_TRUE(QTest::qWaitFor([&] { return requested(u"POST /api/login"_s); }, 15000));
  EXPECT_LT(noOpLatency(), kResponsiveBoundMs);
  EXPECT_TRUE(AppConfigProbe(*config).loginTestRunning());

  window->resize(500, 600);
  QElapsedTimer clock;
  clock.start();
  window->close();
  // Far below the client's 30 s time-out (wide for slow CI machines; bench/app has the figure).
  EXPECT_LT(clock.elapsed(), 5000);
  EXPECT_EQ(config->server(), nullptr); // the worker has ended
  EXPECT_EQ(getInteger(u"Width"_s), 500);
  EXPECT_EQ(getInteger(u"Height"_s), 600);
  EXPECT_TRUE(getInteger(u"SB_Devices.Height"_s).has_value());
  EXPECT_FALSE(hasValue(u"info_biostar_version"_s)); // the stuck test never answered
}
