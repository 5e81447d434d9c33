// The configuration page's login test and what a good one stores.
#include "AppFixture.h"

#include "app/bottombar/AppBottomPanel.h"
#include "app/config/AppConfig.h"
#include "app/serverlink/ServerLink.h"
#include "settings/APIRegistry.h"
#include "settings/Crypt.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// A throw-away self-signed certificate for 127.0.0.1; nullopt when openssl is not there.
std::optional<bs2sim::TlsFiles> makeCertificate(const QString &folder) {
  // Both files land in the caller's folder, the certificate beside its private key, and the
  // returned paths serve the simulator as well as the setting that names the certificate.
  bs2sim::TlsFiles files{folder + u"/cert.pem"_s, folder + u"/key.pem"_s};
  QProcess openssl;
  // -x509 makes a finished self-signed certificate instead of a signing request, and -nodes leaves
  // the key without a passphrase that nobody could type here. The subjectAltName entry is needed
  // because a client that connects to an address compares it with the IP entries there.
  openssl.start(u"openssl"_s, {u"req"_s, u"-x509"_s, u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s,
                               u"ec_paramgen_curve:prime256v1"_s, u"-nodes"_s, u"-days"_s, u"2"_s, u"-subj"_s,
                               u"/CN=127.0.0.1"_s, u"-addext"_s, u"subjectAltName=IP:127.0.0.1"_s,
                               u"-keyout"_s, files.privateKeyPem, u"-out"_s, files.certificatePem});
  // waitForFinished is false when openssl could not be started as well as when it takes over 30 s;
  // the exit code is read only once the process has ended.
  if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
    return std::nullopt;
  return files;
}

} // namespace

// Each test starts the simulator, opens a window, runs the page's login test and waits for its end
// before it looks at the page and the stored settings. startServer has to come before
// windowWithTypedConnection, which reads the port and protocol from m_sim.
class LoginTest : public AppFixture {
protected:
  // A window whose start-up test failed (nothing stored), with the fields typed for the simulator.
  std::unique_ptr<TFMain> windowWithTypedConnection() {
    // Address, port and protocol are stored before the window is made, since the page fills its
    // fields from the settings as it starts. User, password and the second port are typed
    // afterwards and stay unsaved until a test succeeds.
    setString(u"bs2-api-ip"_s, u"127.0.0.1"_s);
    setString(u"bs2-api-port"_s, QString::number(m_sim->port()));
    setString(u"bs2-api-protocol"_s, m_sim->isHttps() ? u"https"_s : u"http"_s);
    auto window = startWindow();
    TFAppConfig *config = window->FAppConfig;
    // This is the baseline: a mark of 1 seen later can then only come from the test that the case
    // ran itself.
    EXPECT_EQ(AppConfigProbe(*config).connectionReadyMark(), 0);
    config->E_bs2_userid->setText(fixture::kAdmin);
    config->E_bs2_password->setText(fixture::kPassword);
    config->E_bs2_api_ta_port->setText(u"3100"_s);
    return window;
  }

  // The port is the one the simulator got for this run. With http and port 50123, the API url must
  // end in :50123/api/ and the ta url in :3100/tna/, both starting with the same protocol.
  void expectStoredConnection(const QString &protocol) {
    const QString port = QString::number(m_sim->port());
    EXPECT_EQ(getString(u"bs2-api-protocol"_s), protocol);
    EXPECT_EQ(getString(u"bs2-api-ip"_s), u"127.0.0.1"_s);
    EXPECT_EQ(getString(u"bs2-api-port"_s), port);
    EXPECT_EQ(getString(u"bs2-api-url"_s), protocol + u"://127.0.0.1:"_s + port + u"/api/"_s);
    EXPECT_EQ(getString(u"bs2-api-ta-port"_s), u"3100"_s);
    EXPECT_EQ(getString(u"bs2-api-ta-url"_s), protocol + u"://127.0.0.1:3100/tna/"_s);
    EXPECT_EQ(getString(u"bs2-userid"_s), fixture::kAdmin);
    // The stored text is checked in two steps: it must differ from the typed password, and
    // decoding it with the program's own string must give that password back.
    const QString encoded = getString(u"bs2-password"_s);
    EXPECT_NE(encoded, fixture::kPassword);
    EXPECT_EQ(TCrypt::DecodePWDEx(encoded, TCrypt::ProgramSecurityString()), fixture::kPassword);
    // No field was typed with this value, yet a good test has to leave it stored with the
    // connection.
    EXPECT_EQ(getString(u"info_biostar_version"_s), u"2.9.4.77"_s);
  }

  // To be called after waitLoginTest: the mark is read at once, and only the viewer's link is
  // waited for here.
  void expectReady(TFMain &window) {
    TFAppConfig *config = window.FAppConfig;
    EXPECT_EQ(AppConfigProbe(*config).connectionReadyMark(), 1);
    // The good test opens the viewer's link at once; the header tells the link, connected then.
    waitViewerOpened(window);
    EXPECT_EQ(config->L_bs2_api_header->text(), u"BIOSTAR2 API COMMUNICATION"_s);
    // The value is alpha, red, green, blue: opaque, with green at 0x80 and nothing else, so a
    // plain dark green.
    EXPECT_EQ(config->L_bs2_api_header->palette().color(QPalette::WindowText).rgba(), 0xFF008000u);
    EXPECT_TRUE(window.FAppBottomPanel->isVisible());
    EXPECT_TRUE(window.FAppBottomPanel->Btn_AccesAplicacio->isEnabled());
  }
};

TEST_F(LoginTest, GoodTestOverHttpStoresTheConnectionWithTheEncodedPassword) {
  startServer();
  auto window = windowWithTypedConnection();
  window->FAppConfig->RB_http->setChecked(true);
  // A real click passes through the button's signal, and a disabled button would ignore it;
  // calling btn_try_api_loginClick directly would show neither.
  QTest::mouseClick(window->FAppConfig->btn_try_api_login, Qt::LeftButton);
  waitLoginTest(*window);
  expectReady(*window);
  expectStoredConnection(u"http"_s);
}

TEST_F(LoginTest, GoodTestOverHttpsTrustsTheCertificateNamedInTheSettings) {
  const auto tls = makeCertificate(m_config.path());
  if (!tls)
    GTEST_SKIP() << "openssl is needed for the test certificate";
  startServer(tls);
  // A self-signed certificate is its own issuer, so naming it as the CA file is enough for
  // verification to succeed.
  setString(u"bs2-api-ca-file"_s, tls->certificatePem);
  auto window = windowWithTypedConnection();
  EXPECT_TRUE(window->FAppConfig->RB_https->isChecked());
  QTest::mouseClick(window->FAppConfig->btn_try_api_login, Qt::LeftButton);
  waitLoginTest(*window);
  expectReady(*window);
  expectStoredConnection(u"https"_s);
}

TEST_F(LoginTest, HttpsWithoutTheExtraCertificateIsRefused) {
  const auto tls = makeCertificate(m_config.path());
  if (!tls)
    GTEST_SKIP() << "openssl is needed for the test certificate";
  startServer(tls);
  // The one difference from the case above is that bs2-api-ca-file is not set.
  auto window = windowWithTypedConnection();
  window->FAppConfig->btn_try_api_loginClick();
  // The click returns while the test still runs. Seeing it run matters because the mark was 0
  // before, so a 0 at the end would also fit a test that never started.
  ASSERT_TRUE(AppConfigProbe(*window->FAppConfig).loginTestRunning());
  waitLoginTest(*window);
  EXPECT_EQ(AppConfigProbe(*window->FAppConfig).connectionReadyMark(), 0);
  EXPECT_FALSE(hasValue(u"bs2-api-url"_s));
}

TEST_F(LoginTest, RefusedTestSaysSoClosesTheWayBackAndStoresNothing) {
  startServer();
  provisionGoodConnection();
  auto window = startWindow();
  window->imgConfigClick();
  // Taken before the refused test, so the encoded text itself can be compared afterwards.
  const QString storedPassword = getString(u"bs2-password"_s);
  TFAppConfig *config = window->FAppConfig;
  config->E_bs2_userid->setText(u"someone-else"_s);
  config->E_bs2_password->setText(u"wrong"_s);
  config->btn_try_api_loginClick();
  waitLoginTest(*window);

  // The mark follows the last login test, not the viewer's link, which is why it drops to 0 while
  // the header still shows a connection.
  EXPECT_EQ(AppConfigProbe(*config).connectionReadyMark(), 0);
  // The header is the viewer's link, still connected with the stored connection; the reason line
  // says that this test failed.
  EXPECT_EQ(config->L_bs2_api_header->text(), u"BIOSTAR2 API COMMUNICATION"_s);
  EXPECT_EQ(config->L_bs2_api_reason->text(),
            u"The test failed: Wrong login id or password (the viewer stays on the stored connection)"_s);
  EXPECT_TRUE(window->FAppBottomPanel->isVisible());                      // with the link's dot
  EXPECT_FALSE(window->FAppBottomPanel->Btn_AccesAplicacio->isEnabled()); // untested fields
  EXPECT_EQ(getString(u"bs2-userid"_s), fixture::kAdmin);
  EXPECT_EQ(getString(u"bs2-password"_s), storedPassword);
  EXPECT_EQ(config->E_bs2_userid->text(), u"someone-else"_s); // what the user typed stays
  EXPECT_TRUE(m_messages.isEmpty());
}

TEST_F(LoginTest, EnterInThePasswordFieldRunsTheTest) {
  startServer();
  auto window = windowWithTypedConnection();
  window->FAppConfig->RB_http->setChecked(true);
  // Drops the requests made during start-up, so that the first line read below belongs to this
  // test.
  m_sim->clearRequests();
  // The spy must exist before the key press. A count of 2 would mean that Enter had set off the
  // test twice, for example through the field and a default button.
  QSignalSpy tests(window->FAppConfig->server(), &ServerLink::loginTested);
  QTest::keyClick(window->FAppConfig->E_bs2_password, Qt::Key_Return);
  waitLoginTest(*window);
  EXPECT_EQ(tests.count(), 1);
  // The test's login first; the viewer's link may open on it at once.
  ASSERT_FALSE(requestLines().isEmpty());
  EXPECT_EQ(requestLines().first(), u"POST /api/login"_s);
  expectReady(*window);
}

TEST_F(LoginTest, PasswordButtonSwitchesTheMasking) {
  startServer();
  auto window = windowWithTypedConnection();
  QLineEdit *password = window->FAppConfig->E_bs2_password;
  QToolButton *eye = window->FAppConfig->Btn_bs2_password;
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  EXPECT_FALSE(eye->isChecked());
  QTest::mouseClick(eye, Qt::LeftButton);
  EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
  EXPECT_TRUE(eye->isChecked()); // pressed in while the password shows
  QTest::mouseClick(eye, Qt::LeftButton);
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  EXPECT_FALSE(eye->isChecked());
}

TEST_F(LoginTest, AShownPasswordIsMaskedAgainWhenThePageIsLeftOrTheWindowHidden) {
  m_viewerAfterIdle = std::chrono::milliseconds(0); // a punch takes an unused page to the viewer
  auto window = viewerWindow();
  // The devices key is a window shortcut, and those work only in an active window.
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  TFAppBottomPanel *bar = window->FAppBottomPanel;
  TFAppConfig *config = window->FAppConfig;
  const auto click = [](QWidget *control) { QTest::mouseClick(control, Qt::LeftButton); };
  const auto fromDevices = [&] {
    waitDevices(*window);
    click(bar->imgConfig);
  };
  const auto fromViewer = [&] {
    click(bar->imgSettings);
    fromDevices();
  };
  // In each case leave performs the way out, left tells whether it happened, and back returns to
  // the configuration page. Since left is asked once without waiting, the change must be complete
  // when leave returns.
  const struct {
    const char *way;
    std::function<void()> leave;
    std::function<bool()> left;
    std::function<void()> back;
  } cases[] = {
      {"the access button", [&] { click(bar->Btn_AccesAplicacio); },
       [&] { return window->TC->currentWidget() == window->TI_aplicacio; }, fromDevices},
      {"the devices key", [&] { QTest::keySequence(window.get(), TFMain::devicesKey); },
       [&] { return window->TC->currentWidget() == window->TI_aplicacio; }, fromDevices},
      {"a punch on the unused page",
       [&] { pushAndWait(*window, m_sim->punchEventFor(u"7"_s, fixture::kDeviceA)); },
       [&] { return window->TC->currentWidget() == window->TI_Viewer; }, fromViewer},
      {"hiding the window", [&] { window->imgHideClick(); }, [&] { return !window->isVisible(); },
       [&] { window->show(); }},
      {"minimising the window", [&] { window->showMinimized(); }, [&] { return window->isMinimized(); },
       [&] { window->showNormal(); }},
  };
  fromViewer();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.way);
    ASSERT_EQ(window->TC->currentWidget(), window->TI_config);
    config->E_bs2_password->setText(fixture::kPassword);           // the stored one: the page may be left
    // The button toggles, so a click on a password already shown would mask it and spoil the case.
    if (config->E_bs2_password->echoMode() == QLineEdit::Password) // a case before may have left it shown
      click(config->Btn_bs2_password);
    ASSERT_EQ(config->E_bs2_password->echoMode(), QLineEdit::Normal);

    c.leave();
    ASSERT_TRUE(c.left());
    // Checked here and again after coming back: masking only on return would pass the later check
    // but leave the password readable in the meantime.
    EXPECT_EQ(config->E_bs2_password->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(config->Btn_bs2_password->isChecked());

    c.back();
    ASSERT_EQ(window->TC->currentWidget(), window->TI_config);
    // Qt counts a minimised window as visible, so both conditions are needed.
    ASSERT_TRUE(window->isVisible() && !window->isMinimized());
    EXPECT_EQ(config->E_bs2_password->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(config->Btn_bs2_password->isChecked());
    EXPECT_EQ(config->E_bs2_password->text(), fixture::kPassword); // masked, not lost
  }
}

TEST_F(LoginTest, TheFieldsAnAdministratorLockedShowTheirValueAndCannotBeEdited) {
  startServer();
  const QString port = QString::number(m_sim->port());
  // QFile creates no folders, so the one for the system file has to be made first.
  QDir().mkpath(m_config.filePath(u"system"_s));
  QFile file(m_config.filePath(u"system/"_s + AppIdentity().AppSettingsFolder + u".json"_s));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The file gives three values and lists the same three keys as locked. User and password are in
  // neither part, so their fields must stay editable.
  file.write(u"{\"bs2-api-protocol\": \"http\", \"bs2-api-ip\": \"127.0.0.1\", \"bs2-api-port\": \"%1\", "
             u"\"locked\": [\"bs2-api-protocol\", \"bs2-api-ip\", \"bs2-api-port\"]}"_s.arg(port)
                 .toUtf8());
  // Closing writes the buffered text to disk before the window starts and reads it.
  file.close();
  setString(u"bs2-api-ip"_s, u"192.0.2.1"_s); // the user's own, not used
  auto window = startWindow();
  TFAppConfig *config = window->FAppConfig;
  EXPECT_EQ(config->E_bs2_api_ip->text(), u"127.0.0.1"_s);
  EXPECT_EQ(config->E_bs2_api_port->text(), port);
  EXPECT_TRUE(config->RB_http->isChecked());
  EXPECT_TRUE(config->E_bs2_api_ip->isReadOnly());
  EXPECT_TRUE(config->E_bs2_api_port->isReadOnly());
  // With the protocol locked to http, the other choice must be out of reach.
  EXPECT_FALSE(config->RB_https->isEnabled());
  EXPECT_TRUE(config->E_bs2_api_ip->toolTip().contains(file.fileName()))
      << config->E_bs2_api_ip->toolTip().toStdString();
  EXPECT_FALSE(config->E_bs2_userid->isReadOnly()); // not locked
  EXPECT_FALSE(config->E_bs2_password->isReadOnly());
  // A locked box is no Tab stop; the fields that can be typed in are.
  EXPECT_FALSE(config->E_bs2_api_ip->focusPolicy() & Qt::TabFocus);
  EXPECT_FALSE(config->E_bs2_api_port->focusPolicy() & Qt::TabFocus);
  EXPECT_TRUE(config->E_bs2_userid->focusPolicy() & Qt::TabFocus);
}
