// The login test's reason line: why a test failed, in the header's red, cleared by a good test.
#include "AppFixture.h"

#include "app/serverlink/ServerLink.h"
#include "bs2api/BS2_API_Socket_D12.h"
#include "net/TestCertificates.h"
#include "settings/Crypt.h"

#include <QTcpServer>

#include <functional>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

QString netData(const QString &name) { return QStringLiteral(VISTREL_NET_TEST_DATA "/") + name; }

struct ReasonCase {
  const char *name;
  // Sets up the failure on the simulator (null without one) or in the fields; returns the expected
  // reason, in which "%1" stands for the typed address and port.
  std::function<QString(bs2sim::Simulator *sim, TFAppConfig &config)> arrange;
  enum Server { Plain, Https, None } server = Plain;
};

quint16 closedPort() {
  QTcpServer probe;
  if (!probe.listen(QHostAddress::LocalHost, 0))
    return 0;
  return probe.serverPort();
}

} // namespace

class LoginReason : public AppFixture, public testing::WithParamInterface<ReasonCase> {
protected:
  // The window after a failed start-up test (nothing stored), typed for the simulator when there is one.
  std::unique_ptr<TFMain> window(const QString &protocol) {
    setString(u"bs2-api-protocol"_s, protocol);
    setString(u"bs2-api-ip"_s, u"127.0.0.1"_s);
    setString(u"bs2-api-port"_s, QString::number(m_sim ? m_sim->port() : closedPort()));
    auto started = startWindow();
    started->FAppConfig->E_bs2_userid->setText(fixture::kAdmin);
    started->FAppConfig->E_bs2_password->setText(fixture::kPassword);
    return started;
  }

  static QString reasonColour(const TFAppConfig &config) {
    return config.L_bs2_api_reason->palette().color(QPalette::WindowText).name(QColor::HexArgb);
  }
};

TEST_P(LoginReason, NamesTheCauseUnderTheRedHeaderAndStoresNothing) {
  const ReasonCase &c = GetParam();
  if (c.server == ReasonCase::Https)
    startServer(bs2sim::TlsFiles{netData(u"self-signed.pem"_s), netData(u"self-signed.key"_s)});
  else if (c.server == ReasonCase::Plain)
    startServer();
  auto main = window(c.server == ReasonCase::Https ? u"https"_s : u"http"_s);
  TFAppConfig *config = main->FAppConfig;
  bs2sim::Simulator *sim = m_sim.get();
  // Replaced, not arg(): most reasons name no server, and arg() warns for a text without a place.
  const QString expected =
      c.arrange(sim, *config)
          .replace(u"%1"_s, config->E_bs2_api_ip->text() + u':' + config->E_bs2_api_port->text());

  config->btn_try_api_loginClick();
  waitLoginTest(*main);

  EXPECT_EQ(AppConfigProbe(*config).connectionReadyMark(), 0);
  EXPECT_EQ(config->L_bs2_api_header->text(), u"BIOSTAR2 API COMMUNICATION - UNAVAILABLE"_s);
  EXPECT_EQ(config->L_bs2_api_reason->text(), expected);
  EXPECT_EQ(reasonColour(*config), u"#ffff0000"_s);
  EXPECT_EQ(config->L_bs2_api_reason->geometry().top(), 22); // right under the header
  EXPECT_FALSE(main->FAppBottomPanel->Btn_AccesAplicacio->isEnabled());
  EXPECT_FALSE(hasValue(u"bs2-api-url"_s));
  EXPECT_FALSE(hasValue(u"bs2-password"_s));
  EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'\n').toStdString(); // no message box
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoginReason,
    testing::Values(ReasonCase{"WrongPassword",
                               [](bs2sim::Simulator *, TFAppConfig &config) {
                                 config.E_bs2_password->setText(u"wrong"_s);
                                 return u"Wrong login id or password"_s;
                               }},
                    ReasonCase{"RefusedConnection",
                               [](bs2sim::Simulator *, TFAppConfig &) {
                                 return u"No server answers at %1 (connection refused)"_s;
                               },
                               ReasonCase::None},
                    ReasonCase{"TimeOut",
                               [](bs2sim::Simulator *sim, TFAppConfig &config) {
                                 sim->setReplyDelay(60000);
                                 // The client lives on the server worker: changed there, before the test's
                                 // own job.
                                 config.server()->run([](TDM_BS2API &api) { api.setTimeouts(20s, 1s); });
                                 return u"No answer within 1 s"_s;
                               }},
                    // The simulator serves a self-signed certificate that the program was not told to trust.
                    ReasonCase{"UntrustedCertificate",
                               [](bs2sim::Simulator *, TFAppConfig &) {
                                 return u"The server's certificate is not trusted"_s;
                               },
                               ReasonCase::Https},
                    // Trusted once by its key, the server now presents another one.
                    ReasonCase{"ChangedCertificate",
                               [](bs2sim::Simulator *, TFAppConfig &config) {
                                 config.server()->run([](TDM_BS2API &api) {
                                   api.setPinnedPublicKey(QLatin1String(kSelfSignedChanged.pin));
                                 });
                                 return u"The server's certificate changed since it was trusted"_s;
                               },
                               ReasonCase::Https},
                    ReasonCase{"ServerError",
                               [](bs2sim::Simulator *sim, TFAppConfig &) {
                                 sim->failNext(500);
                                 return u"The server reports an error of its own (HTTP 500)"_s;
                               }},
                    // 429 and 503 say the server is busy, with the wait it asks for when it gives one.
                    ReasonCase{"ServerBusy",
                               [](bs2sim::Simulator *sim, TFAppConfig &) {
                                 sim->failNext(bs2sim::CannedReply{429, {}, false, "30"});
                                 return u"The server is busy, try again in 30 s"_s;
                               }},
                    ReasonCase{"ServerUnavailable",
                               [](bs2sim::Simulator *sim, TFAppConfig &) {
                                 sim->failNext(503);
                                 return u"The server is busy, try again later"_s;
                               }},
                    // The server accepts the password; the store cannot keep it, so nothing is stored.
                    ReasonCase{
                        "UnencodablePassword",
                        [](bs2sim::Simulator *sim, TFAppConfig &config) {
                          sim->setAdminCredentials(fixture::kAdmin, u"pa€ss"_s);
                          config.E_bs2_password->setText(u"pa€ss"_s);
                          return u"This password cannot be stored: it holds a character the stored encoding "
                                 u"cannot spell (€)"_s;
                        }}),
    [](const testing::TestParamInfo<ReasonCase> &info) { return std::string(info.param.name); });

TEST_F(LoginReason, GoodTestClearsTheReason) {
  startServer();
  auto main = window(u"http"_s);
  TFAppConfig *config = main->FAppConfig;
  config->E_bs2_password->setText(u"wrong"_s);
  config->btn_try_api_loginClick();
  waitLoginTest(*main);
  ASSERT_EQ(config->L_bs2_api_reason->text(), u"Wrong login id or password"_s);

  config->E_bs2_password->setText(fixture::kPassword);
  config->btn_try_api_loginClick();
  waitLoginTest(*main);
  EXPECT_EQ(AppConfigProbe(*config).connectionReadyMark(), 1);
  waitViewerOpened(*main); // the good test opens the viewer's link, which the header then tells
  EXPECT_EQ(config->L_bs2_api_header->text(), u"BIOSTAR2 API COMMUNICATION"_s);
  EXPECT_TRUE(config->L_bs2_api_reason->text().isEmpty());
  EXPECT_TRUE(hasValue(u"bs2-api-url"_s));
}

TEST_F(LoginReason, ALibrarysWordsGoOnTheDetailLineUnderTheOperatorsOnes) {
  // HTTP typed against an HTTPS port: the server closes without an HTTP answer.
  startServer(bs2sim::TlsFiles{netData(u"self-signed.pem"_s), netData(u"self-signed.key"_s)});
  auto main = window(u"http"_s);
  TFAppConfig *config = main->FAppConfig;
  config->btn_try_api_loginClick();
  waitLoginTest(*main);
  EXPECT_EQ(config->L_bs2_api_reason->text(),
            u"The server closed the connection without answering: is it an HTTPS port?"_s);
  // libcurl's own text ("Empty reply from server" or a reset), for whoever looks it up.
  const QString detail = config->L_bs2_api_detail->text();
  EXPECT_FALSE(detail.isEmpty());
  EXPECT_FALSE(config->L_bs2_api_reason->text().contains(detail)) << detail.toStdString();
  EXPECT_GT(config->L_bs2_api_detail->y(), config->L_bs2_api_reason->y());
  EXPECT_LE(config->L_bs2_api_detail->geometry().bottom(), config->findChild<QWidget *>(u"Label3"_s)->y());

  // A good test clears both lines.
  m_sim.reset();
  startServer();
  config->E_bs2_api_port->setText(QString::number(m_sim->port()));
  config->btn_try_api_loginClick();
  waitLoginTest(*main);
  EXPECT_EQ(AppConfigProbe(*config).connectionReadyMark(), 1);
  EXPECT_TRUE(config->L_bs2_api_reason->text().isEmpty());
  EXPECT_TRUE(config->L_bs2_api_detail->text().isEmpty());
}

TEST_F(LoginReason, CancelEndsAStuckTestAtOnceAndLeavesThePageAsItWas) {
  startServer();
  provisionGoodConnection();
  auto main = startWindow();
  main->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
  main->imgConfigClick();
  TFAppConfig *config = main->FAppConfig;
  ASSERT_EQ(AppConfigProbe(*config).connectionReadyMark(), 1);
  const QString header = config->L_bs2_api_header->text();
  EXPECT_FALSE(config->btn_cancel_api_login->isVisible());

  const std::function<void()> cancels[] = {
      [config] { QTest::mouseClick(config->btn_cancel_api_login, Qt::LeftButton); },
      [config] { QTest::keyClick(config->E_bs2_api_ip, Qt::Key_Escape); },
  };
  for (const auto &cancel : cancels) {
    m_sim->clearRequests();
    m_sim->setReplyDelay(120000); // accepts and never answers within the client's 30 s
    config->E_bs2_password->setText(fixture::kPassword);
    config->E_bs2_api_ip->setFocus();
    config->btn_try_api_loginClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return requestLines().contains(u"POST /api/login"_s); }, 10000));
    ASSERT_TRUE(config->btn_cancel_api_login->isVisible());
    ASSERT_FALSE(config->btn_try_api_login->isEnabled());
    cancel();
    // Far below the 30 s the test would otherwise take (wide for slow machines).
    ASSERT_TRUE(QTest::qWaitFor([&] { return !AppConfigProbe(*config).loginTestRunning(); }, 10000));
    EXPECT_EQ(config->L_bs2_api_reason->text(), u"The login test was cancelled"_s);
    EXPECT_EQ(reasonColour(*config), u"#ff606060"_s); // not the failure's red
    EXPECT_EQ(config->L_bs2_api_header->text(), header);
    EXPECT_EQ(AppConfigProbe(*config).connectionReadyMark(), 1);
    EXPECT_FALSE(config->btn_cancel_api_login->isVisible());
    EXPECT_TRUE(config->btn_try_api_login->isEnabled());
    EXPECT_EQ(config->btn_try_api_login->text(), u"Try Biostar2 local API Login "_s);
  }

  // Nothing stuck: the next test runs and stores as always.
  m_sim->setReplyDelay(0);
  config->E_bs2_password->setText(fixture::kPassword);
  config->btn_try_api_loginClick();
  waitLoginTest(*main);
  EXPECT_EQ(AppConfigProbe(*config).connectionReadyMark(), 1);
  EXPECT_TRUE(config->L_bs2_api_reason->text().isEmpty());
  EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'\n').toStdString();
}
