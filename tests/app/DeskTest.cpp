// One truth on every page: the bar and the link's dot wherever a stored connection works, the way
// back from the configuration page, a punch on another page made visible, and the dot, the header,
// the device page and the viewer telling the same state.
#include "AppFixture.h"

#include "app/bottombar/AppBottomPanel.h"
#include "app/bottombar/LinkStateIndicator.h"
#include "app/common/ClickableImage.h"
#include "app/config/AppConfig.h"
#include "app/viewer/LinkController.h"
#include "app/viewercore/LinkSupervisor.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using viewercore::LinkState;

namespace {

constexpr int kWait = 15000;
constexpr int kRecover = 45000;

} // namespace

class DeskTest : public AppFixture {
protected:
  static LinkState linkState(TFMain &window) {
    return MainProbe(window).linkController()->driver().status().state;
  }
  static bool waitState(TFMain &window, LinkState state, int ms = kWait) {
    return QTest::qWaitFor([&] { return linkState(window) == state; }, ms);
  }
  static QRgb headerColour(TFMain &window) {
    return window.FAppConfig->L_bs2_api_header->palette().color(QPalette::WindowText).rgba();
  }
  // From the viewer to the configuration page, the way an operator gets there.
  static void toConfiguration(TFMain &window) {
    QTest::mouseClick(window.FAppBottomPanel->imgSettings, Qt::LeftButton);
    QTest::mouseClick(window.FAppBottomPanel->imgConfig, Qt::LeftButton);
    ASSERT_EQ(window.TC->currentWidget(), window.TI_config);
  }
  static void expectBarWithDot(TFMain &window) {
    EXPECT_TRUE(window.FAppBottomPanel->isVisible());
    EXPECT_TRUE(window.FAppBottomPanel->imgLinkState->isVisible());
  }
};

TEST_F(DeskTest, TheConfigurationPageKeepsTheBarAndItsWayBackWhileItsFieldsNameTheStoredConnection) {
  auto window = viewerWindow();
  waitDevices(*window);
  toConfiguration(*window);
  waitDevices(*window);
  TFAppConfig *config = window->FAppConfig;
  QPushButton *back = window->FAppBottomPanel->Btn_AccesAplicacio;
  // Only looking: the password field is empty after the start-up test, and that is no change.
  EXPECT_TRUE(config->E_bs2_password->text().isEmpty());
  expectBarWithDot(*window);
  EXPECT_TRUE(back->isVisible());
  EXPECT_TRUE(back->isEnabled());

  // Another port is an untested connection: the way back closes and says why; the stored one opens it.
  const QString port = config->E_bs2_api_port->text();
  config->E_bs2_api_port->setText(u"1"_s);
  EXPECT_FALSE(back->isEnabled());
  EXPECT_TRUE(back->toolTip().contains(u"test it"_s)) << back->toolTip().toStdString();
  expectBarWithDot(*window); // the dot stays in sight
  window->bringToFront();    // a second start does not take the operator off an untested connection
  EXPECT_EQ(window->TC->currentWidget(), window->TI_config);
  config->E_bs2_api_port->setText(port);
  EXPECT_TRUE(back->isEnabled());
  EXPECT_TRUE(back->toolTip().isEmpty());

  // The stored password typed again is no change either; another one is.
  config->E_bs2_password->setText(u"something else"_s);
  EXPECT_FALSE(back->isEnabled());
  config->E_bs2_password->setText(fixture::kPassword);
  EXPECT_TRUE(back->isEnabled());
  QTest::mouseClick(back, Qt::LeftButton);
  EXPECT_EQ(window->TC->currentWidget(), window->TI_aplicacio);
  waitDevices(*window);
}

TEST_F(DeskTest, ASecondStartOnTheConfigurationPageShowsTheViewerWithTheWholeBar) {
  auto window = viewerWindow();
  toConfiguration(*window);
  waitDevices(*window);
  window->bringToFront();
  EXPECT_EQ(window->TC->currentWidget(), window->TI_Viewer);
  expectBarWithDot(*window);
  TFAppBottomPanel *bar = window->FAppBottomPanel;
  EXPECT_TRUE(bar->imgSettings->isVisible());
  EXPECT_TRUE(bar->imgConfig->isVisible());
  EXPECT_TRUE(bar->imgAplicacio->isVisible());
}

TEST_F(DeskTest, APunchOnABusyPageMarksTheWayToTheViewerUntilTheViewerIsShown) {
  auto window = viewerWindow();
  TFAppBottomPanel *bar = window->FAppBottomPanel;
  QTest::mouseClick(bar->imgSettings, Qt::LeftButton);
  waitDevices(*window);
  pushAndWait(*window, m_sim->punchEventFor(u"7"_s, fixture::kDeviceA));
  EXPECT_EQ(window->TC->currentWidget(), window->TI_aplicacio); // the operator's page stays
  EXPECT_TRUE(AppBottomPanelProbe(*bar).viewerMarked());
  EXPECT_TRUE(bar->imgAplicacio->isMarked());
  EXPECT_EQ(window->L_viewer_name->text(), u"Anna Puig (Id. 7)"_s); // waiting on the viewer

  // From the configuration page the access button carries the mark.
  QTest::mouseClick(bar->imgConfig, Qt::LeftButton);
  EXPECT_FALSE(bar->Btn_AccesAplicacio->icon().isNull());
  QTest::mouseClick(bar->Btn_AccesAplicacio, Qt::LeftButton);
  waitDevices(*window);
  QTest::mouseClick(bar->imgAplicacio, Qt::LeftButton);
  EXPECT_EQ(window->TC->currentWidget(), window->TI_Viewer);
  EXPECT_FALSE(AppBottomPanelProbe(*bar).viewerMarked());
  EXPECT_FALSE(bar->imgAplicacio->isMarked());
  EXPECT_TRUE(bar->Btn_AccesAplicacio->icon().isNull());
  waitViewerOpened(*window);
}

TEST_F(DeskTest, APunchOnAPageNobodyUsesShowsTheViewerButNeverLeavesAnUntestedConnection) {
  m_viewerAfterIdle = std::chrono::milliseconds(0); // every page counts as unused
  auto window = viewerWindow();
  TFAppBottomPanel *bar = window->FAppBottomPanel;
  const struct {
    const char *page;
    std::function<void()> go;
    bool switches;
  } cases[] = {
      {"devices", [&] { QTest::mouseClick(bar->imgSettings, Qt::LeftButton); }, true},
      {"configuration, only looked at", [&] { toConfiguration(*window); }, true},
      {"configuration with another address",
       [&] {
         toConfiguration(*window);
         window->FAppConfig->E_bs2_api_ip->setText(u"192.0.2.1"_s);
       },
       false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.page);
    c.go();
    waitDevices(*window);
    QWidget *page = window->TC->currentWidget();
    ASSERT_NE(page, window->TI_Viewer);
    pushAndWait(*window, m_sim->punchEventFor(u"8"_s, fixture::kDeviceA));
    EXPECT_EQ(window->TC->currentWidget(), c.switches ? window->TI_Viewer : page);
    EXPECT_EQ(AppBottomPanelProbe(*bar).viewerMarked(), !c.switches);
  }
}

TEST_F(DeskTest, ALoginRefusedLaterIsSaidOnEveryPageAndAGoodTestMendsTheDotAtOnce) {
  auto window = viewerWindow();
  m_sim->setAdminCredentials(fixture::kAdmin, u"another password"_s);
  m_sim->restart(0);
  ASSERT_TRUE(waitState(*window, LinkState::LoginRefused, kRecover));
  TFAppConfig *config = window->FAppConfig;
  LinkStateIndicator *dot = window->FAppBottomPanel->imgLinkState;
  EXPECT_EQ(dot->state(), LinkState::LoginRefused);
  EXPECT_TRUE(window->L_viewer_name->text().startsWith(u"The server refused the login"_s));
  EXPECT_EQ(config->L_bs2_api_header->text(), u"BIOSTAR2 API COMMUNICATION - UNAVAILABLE"_s);
  EXPECT_EQ(headerColour(*window), 0xFFFF0000u);
  EXPECT_TRUE(config->L_bs2_api_reason->text().contains(u"the stored login id or password is wrong"_s))
      << config->L_bs2_api_reason->text().toStdString();

  QTest::mouseClick(window->FAppBottomPanel->imgSettings, Qt::LeftButton);
  waitDevices(*window);
  EXPECT_EQ(window->L_Devices->text(), u"Devices - the server refused the login id or password"_s);

  // The administrator's new password, tested on the configuration page: the dot does not wait
  // for the refused login's five minutes.
  QTest::mouseClick(window->FAppBottomPanel->imgConfig, Qt::LeftButton);
  config->E_bs2_password->setText(u"another password"_s);
  QTest::mouseClick(config->btn_try_api_login, Qt::LeftButton);
  waitLoginTest(*window);
  // The viewer's login starts with the test's answer, not after the refused login's five minutes.
  EXPECT_EQ(linkState(*window), LinkState::Connecting);
  EXPECT_EQ(dot->state(), LinkState::Connecting);
  ASSERT_TRUE(waitState(*window, LinkState::Connected));
  EXPECT_EQ(dot->state(), LinkState::Connected);
  EXPECT_EQ(config->L_bs2_api_header->text(), u"BIOSTAR2 API COMMUNICATION"_s);
  EXPECT_EQ(headerColour(*window), 0xFF008000u);
  EXPECT_TRUE(config->L_bs2_api_reason->text().isEmpty()) << config->L_bs2_api_reason->text().toStdString();
  EXPECT_EQ(window->L_viewer_name->text(), u"---"_s);
  EXPECT_EQ(window->TC->currentWidget(), window->TI_config); // the test does not move the operator
  EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'\n').toStdString();
}

TEST_F(DeskTest, WithNothingConfiguredTheGreyDotIsInSightAndAFirstGoodTestTurnsItGreen) {
  startServer();
  setString(u"bs2-api-ip"_s, u"127.0.0.1"_s);
  setString(u"bs2-api-port"_s, QString::number(m_sim->port()));
  setString(u"bs2-api-protocol"_s, u"http"_s);
  auto window = startWindow();
  TFAppConfig *config = window->FAppConfig;
  LinkStateIndicator *dot = window->FAppBottomPanel->imgLinkState;
  EXPECT_EQ(window->TC->currentWidget(), window->TI_config);
  expectBarWithDot(*window);
  EXPECT_EQ(dot->state(), LinkState::NotConfigured);
  EXPECT_EQ(dot->colour(), LinkStateIndicator::colourOf(LinkState::NotConfigured));
  EXPECT_FALSE(window->FAppBottomPanel->Btn_AccesAplicacio->isEnabled());
  EXPECT_EQ(config->L_bs2_api_header->text(), u"BIOSTAR2 API COMMUNICATION - UNAVAILABLE"_s);

  config->E_bs2_userid->setText(fixture::kAdmin);
  config->E_bs2_password->setText(fixture::kPassword);
  QTest::mouseClick(config->btn_try_api_login, Qt::LeftButton);
  waitLoginTest(*window);
  ASSERT_TRUE(waitState(*window, LinkState::Connected));
  EXPECT_EQ(config->L_bs2_api_header->text(), u"BIOSTAR2 API COMMUNICATION"_s);
  EXPECT_TRUE(window->FAppBottomPanel->Btn_AccesAplicacio->isEnabled());
  EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'\n').toStdString();
}

TEST_F(DeskTest, ABrokenStoredConnectionAtStartIsNotGreyAndItsDevicePageSaysWhy) {
  // A stored connection whose server answers with a certificate the desk does not trust: not
  // "not configured", but a link that is tried again, and the reason on the device page too.
  startServer(bs2sim::TlsFiles{QStringLiteral(VISTREL_TEST_CERTS "/self-signed.pem"),
                               QStringLiteral(VISTREL_TEST_CERTS "/self-signed.key")});
  provisionGoodConnection();
  auto window = startWindow();
  EXPECT_EQ(window->TC->currentWidget(), window->TI_config);
  ASSERT_NE(MainProbe(*window).linkController(), nullptr);
  EXPECT_EQ(linkState(*window), LinkState::Reconnecting);
  EXPECT_EQ(window->FAppBottomPanel->imgLinkState->state(), LinkState::Reconnecting);
  EXPECT_EQ(window->FAppConfig->L_bs2_api_header->text(), u"BIOSTAR2 API COMMUNICATION - RECONNECTING"_s);
  EXPECT_TRUE(window->L_Devices->text().startsWith(u"Devices - no connection to the server"_s))
      << window->L_Devices->text().toStdString();
  EXPECT_FALSE(window->FAppBottomPanel->Btn_AccesAplicacio->isEnabled()); // it never worked
}
