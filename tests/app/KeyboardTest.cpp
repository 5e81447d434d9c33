// The window from the keyboard: Enter on each page, the pages' shortcuts and their tooltips, the
// help menu, and Tab that reaches the bar but skips read-only boxes.
#include "AppFixture.h"

#include "app/serverlink/ServerLink.h"

#include <QApplication>
#include <QKeySequence>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <set>

using namespace Qt::StringLiterals;

class KeyboardTest : public AppFixture {
protected:
  void activate(TFMain &window) {
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  }
  // The widgets Tab visits from the focused one, once round.
  static std::vector<QWidget *> tabRound(TFMain &window) {
    std::vector<QWidget *> seen;
    for (int i = 0; i < 60; ++i) {
      QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_Tab);
      QWidget *now = QApplication::focusWidget();
      if (!now || (!seen.empty() && now == seen.front()))
        break;
      seen.push_back(now);
    }
    return seen;
  }
};

TEST_F(KeyboardTest, EnterRunsTheLoginTestFromItsButtonAndFromThePagesFields) {
  startServer();
  setString(u"bs2-api-protocol"_s, u"http"_s);
  setString(u"bs2-api-ip"_s, u"127.0.0.1"_s);
  setString(u"bs2-api-port"_s, QString::number(m_sim->port()));
  setString(u"bs2-userid"_s, fixture::kAdmin);
  // Without the link's recovery: a good test would also log the viewer in, a second login here.
  setBool(u"viewer-auto-reconnect"_s, false);
  auto window = startWindow(); // no password stored: the start-up test fails, the page stays
  activate(*window);
  TFAppConfig *config = window->FAppConfig;
  ASSERT_EQ(window->TC->currentWidget(), window->TI_config);

  const struct {
    const char *what;
    QWidget *focused;
    Qt::Key key;
  } cases[] = {
      {"the focused button", config->btn_try_api_login, Qt::Key_Return},
      {"the address field", config->E_bs2_api_ip, Qt::Key_Return},
      {"the protocol's radio button", config->RB_http, Qt::Key_Enter},
      {"the password field", config->E_bs2_password, Qt::Key_Return},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    config->E_bs2_password->setText(fixture::kPassword);
    QSignalSpy tests(window->FAppConfig->server(), &ServerLink::loginTested);
    c.focused->setFocus();
    QTest::keyClick(c.focused, c.key);
    waitLoginTest(*window);
    QTest::qWait(100);           // a second test from another handler would be queued by now
    EXPECT_EQ(tests.count(), 1); // one test, not one per handler (the viewer's own login aside)
    EXPECT_EQ(AppConfigProbe(*config).connectionReadyMark(), 1);
  }
}

TEST_F(KeyboardTest, ThePagesShortcutsDoWhatTheirIconsDoAndTheTooltipsSayThem) {
  setString(u"help"_s, uR"([{"name_": "Manual", "url_": "https://help.example.invalid/manual"}])"_s);
  auto window = viewerWindow();
  activate(*window);
  TFAppBottomPanel *bar = window->FAppBottomPanel;
  const struct {
    QWidget *control;
    QKeySequence key;
  } tips[] = {{bar->imgConfig, TFMain::configKey},
              {bar->imgSettings, TFMain::devicesKey},
              {bar->imgAplicacio, TFMain::viewerKey},
              {bar->imgHelp, TFMain::helpKey}};
  for (const auto &tip : tips)
    EXPECT_TRUE(
        tip.control->toolTip().endsWith(u" ("_s + tip.key.toString(QKeySequence::NativeText) + u")"_s))
        << tip.control->objectName().toStdString() << ": " << tip.control->toolTip().toStdString();

  // F1 opens the help menu wherever the help icon shows.
  ASSERT_TRUE(bar->imgHelp->isVisible());
  QTest::keySequence(window.get(), TFMain::helpKey);
  ASSERT_TRUE(QTest::qWaitFor([&] { return bar->PUpMnu_help->isVisible(); }, 5000));
  bar->PUpMnu_help->hide();
  // Enter on the focused help icon too.
  bar->imgHelp->setFocus();
  QTest::keyClick(bar->imgHelp, Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return bar->PUpMnu_help->isVisible(); }, 5000));
  bar->PUpMnu_help->hide();

  // Each key goes where its icon goes, and only while the icon can be clicked.
  const struct {
    QKeySequence key;
    TClickableImage *icon;
    QWidget *page;
  } moves[] = {{TFMain::devicesKey, bar->imgSettings, window->TI_aplicacio},
               {TFMain::viewerKey, bar->imgAplicacio, window->TI_Viewer},
               {TFMain::viewerKey, bar->imgAplicacio, window->TI_Viewer}, // already there
               {TFMain::devicesKey, bar->imgSettings, window->TI_aplicacio},
               {TFMain::configKey, bar->imgConfig, window->TI_config}};
  for (const auto &move : moves) {
    SCOPED_TRACE(move.key.toString().toStdString());
    const bool clickable = move.icon->isVisible() && move.icon->isEnabled();
    QWidget *expected = clickable ? move.page : window->TC->currentWidget();
    activate(*window); // a closed popup menu may keep the activation
    QTest::keySequence(window.get(), move.key);
    EXPECT_EQ(window->TC->currentWidget(), expected);
    waitDevices(*window);
    waitViewerOpened(*window);
  }
  EXPECT_EQ(window->TC->currentWidget(), window->TI_config);

  EXPECT_TRUE(m_opened.empty());
}

TEST_F(KeyboardTest, TabReachesTheBarFromTheViewerAndSkipsTheReadOnlyDeviceIds) {
  auto window = viewerWindow();
  activate(*window);
  TFAppBottomPanel *bar = window->FAppBottomPanel;
  window->Memo1->show(); // the memo does not keep Tab for itself
  window->Memo1->setFocus();
  const std::vector<QWidget *> viewerRound = tabRound(*window);
  const std::set<QWidget *> fromViewer(viewerRound.begin(), viewerRound.end());
  EXPECT_TRUE(fromViewer.count(bar->imgSettings)) << "the devices icon is not reachable";
  EXPECT_TRUE(fromViewer.count(bar->imgHelp) || bar->imgHelp->isHidden());

  window->VisualitzaAplicacio();
  waitDevices(*window);
  const QList<QLineEdit *> ids = window->SB_Devices->findChildren<QLineEdit *>(u"E_device_id"_s);
  ASSERT_FALSE(ids.isEmpty());
  auto *box = window->SB_Devices->findChild<QCheckBox *>(u"CB_device"_s);
  ASSERT_NE(box, nullptr);
  box->setFocus();
  const std::vector<QWidget *> deviceRound = tabRound(*window);
  for (QLineEdit *id : ids) {
    EXPECT_FALSE(id->focusPolicy() & Qt::TabFocus);
    EXPECT_EQ(std::count(deviceRound.begin(), deviceRound.end(), id), 0);
  }
  EXPECT_GT(std::count_if(deviceRound.begin(), deviceRound.end(),
                          [](QWidget *w) { return w->objectName() == u"CB_device"_s; }),
            1);

  // Enter on the device page reloads the list, as its refresh button does.
  m_sim->clearRequests();
  box->setFocus();
  const bool checked = box->isChecked();
  QTest::keyClick(box, Qt::Key_Return);
  waitDevices(*window);
  EXPECT_EQ(requestLines().count(u"GET /api/devices"_s), 1);
  EXPECT_EQ(window->SB_Devices->findChild<QCheckBox *>(u"CB_device"_s)->isChecked(), checked);
}
