// The window's size and place: the first start fits every control, the window stays inside the
// screen's available area, never widens itself for a text, and can always be made narrower.
#include "AppFixture.h"

#include "app/common/ElidedLabel.h"

#include <QApplication>
#include <QScreen>
#include <QScrollBar>

using namespace Qt::StringLiterals;

namespace {

// The control's right edge in the window's coordinates.
int rightInWindow(const QWidget *control) {
  return control->mapTo(control->window(), QPoint(control->width(), 0)).x();
}

} // namespace

class WindowSizeTest : public AppFixture {
protected:
  static QRect available(const TFMain &window) { return window.screen()->availableGeometry(); }
};

TEST_F(WindowSizeTest, TheFirstStartFitsTheConnectionControls) {
  auto window = startWindow(); // nothing stored: the default size
  TFAppConfig *config = window->FAppConfig;
  ASSERT_EQ(window->TC->currentWidget(), window->TI_config);
  EXPECT_GE(window->width(), 472);
  // The test button and its Cancel (shown while a test runs) lie whole inside the window.
  for (const QWidget *control :
       {static_cast<QWidget *>(config->btn_try_api_login),
        static_cast<QWidget *>(config->btn_cancel_api_login), static_cast<QWidget *>(config->E_bs2_password)})
    EXPECT_LE(rightInWindow(control), window->width()) << control->objectName().toStdString();
  EXPECT_EQ(window->width(), AppConfigProbe(*config).connectionSectionWidth());
  EXPECT_TRUE(available(*window).contains(window->geometry()));
  // The page fits whole: it has nothing to scroll.
  auto *scroll = control<QScrollArea>(config, u"SB_components"_s);
  ASSERT_NE(scroll, nullptr);
  EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
  EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
}

TEST_F(WindowSizeTest, InASmallWindowEveryConnectionControlScrollsIntoViewAndTakesClicks) {
  startServer();
  setString(u"bs2-api-ip"_s, u"127.0.0.1"_s);
  setString(u"bs2-api-port"_s, QString::number(m_sim->port()));
  setString(u"bs2-api-protocol"_s, u"http"_s);
  auto window = startWindow(); // no login id stored: the start-up test fails, the page stays
  TFAppConfig *config = window->FAppConfig;
  ASSERT_EQ(window->TC->currentWidget(), window->TI_config);
  auto *scroll = control<QScrollArea>(config, u"SB_components"_s);
  ASSERT_NE(scroll, nullptr);
  QWidget *viewport = scroll->viewport();
  const std::vector<QWidget *> controls = {
      config->RB_http,      config->RB_https,       config->E_bs2_api_ip,     config->E_bs2_api_port,
      config->E_bs2_userid, config->E_bs2_password, config->Btn_bs2_password, config->btn_try_api_login};
  const auto inView = [viewport](const QWidget *c) {
    return viewport->rect().contains(QRect(c->mapTo(viewport, QPoint(0, 0)), c->size()));
  };
  // The whole control (ensureWidgetVisible brings only an edit's cursor).
  const auto bringIntoView = [scroll](const QWidget *c) {
    const QRect area(c->mapTo(scroll->widget(), QPoint(0, 0)), c->size());
    scroll->ensureVisible(area.center().x(), area.center().y(), area.width() / 2 + 1, area.height() / 2 + 1);
  };

  const int wide = AppConfigProbe(*config).connectionSectionWidth();
  const struct {
    QSize size;
    bool buttonCut; // the test button lies outside the page until scrolled to
  } cases[] = {
      {{240, 400}, true},
      {TFMain::minimumWindowSize, true},
      {{wide, TFMain::minimumWindowSize.height()}, false}, // too short only
  };
  for (const auto &[size, buttonCut] : cases) {
    SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
    window->resize(size);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->size() == size; }, 5000));
    QApplication::processEvents();
    bringIntoView(config->RB_http);
    EXPECT_EQ(inView(config->btn_try_api_login), !buttonCut);
    EXPECT_TRUE(scroll->horizontalScrollBar()->isVisible() || scroll->verticalScrollBar()->isVisible());
    for (QWidget *c : controls) {
      SCOPED_TRACE(c->objectName().toStdString());
      bringIntoView(c);
      EXPECT_TRUE(inView(c));
      EXPECT_TRUE(c->isEnabled());
      // Nothing lies over it: a click at its centre reaches it.
      const QPoint centre = c->mapTo(window.get(), c->rect().center());
      EXPECT_EQ(window->childAt(centre), c);
    }
  }

  // Scrolled into view, the fields take typing and the button runs the test.
  bringIntoView(config->E_bs2_userid);
  QTest::keyClicks(config->E_bs2_userid, fixture::kAdmin);
  bringIntoView(config->E_bs2_password);
  QTest::keyClicks(config->E_bs2_password, fixture::kPassword);
  bringIntoView(config->btn_try_api_login);
  QTest::mouseClick(config->btn_try_api_login, Qt::LeftButton);
  waitLoginTest(*window);
  EXPECT_EQ(AppConfigProbe(*config).connectionReadyMark(), 1);
}

TEST_F(WindowSizeTest, AStoredPlaceOffTheAvailableAreaComesBackInside) {
  const struct {
    const char *what;
    int left, top, width, height;
  } cases[] = {
      {"right of the screen", 5000, 10, 500, 400},
      {"below the screen", 10, 5000, 500, 400},
      {"above and left of it", -300, -200, 500, 400},
      {"larger than the screen", 0, 0, 8000, 6000},
      {"taller than the area where it starts", 0, 40, 500, 3000},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    TAPIRegistry::SetInteger(AppIdentity().AppSettingsFolder, u"Left"_s, c.left);
    TAPIRegistry::SetInteger(AppIdentity().AppSettingsFolder, u"Top"_s, c.top);
    TAPIRegistry::SetInteger(AppIdentity().AppSettingsFolder, u"Width"_s, c.width);
    TAPIRegistry::SetInteger(AppIdentity().AppSettingsFolder, u"Height"_s, c.height);
    auto window = startWindow();
    const QRect area = available(*window);
    EXPECT_TRUE(area.contains(window->frameGeometry()))
        << area.width() << "x" << area.height() << " " << window->frameGeometry().x() << ","
        << window->frameGeometry().y() << " " << window->frameGeometry().width() << "x"
        << window->frameGeometry().height();
    EXPECT_LE(window->width(), std::min(c.width, area.width()));
    EXPECT_LE(window->height(), std::min(c.height, area.height()));
  }
}

TEST_F(WindowSizeTest, TextsNeverWidenTheWindowWhichCanAlwaysBeMadeNarrower) {
  auto window = viewerWindow();
  TFAppConfig *config = window->FAppConfig;
  window->resize(360, window->height());
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->width() == 360; }, 5000));

  // Long texts on every page: the window keeps the width it was given.
  const QString longText = QString(u"A very long text that no narrow window can show whole "_s).repeated(4);
  window->L_viewer_name->setText(longText);
  window->L_viewer_group_and_event_time->setText(longText);
  window->L_Devices->setText(longText);
  config->L_bs2_api_reason->setText(longText);
  for (QWidget *page : {window->TI_config, window->TI_aplicacio, window->TI_Viewer}) {
    window->TC->setCurrentWidget(page);
    QTest::qWait(50); // the layouts run on posted events; nothing here waits for a server
    EXPECT_EQ(window->width(), 360) << page->objectName().toStdString();
  }

  // A cut line shows "…" and holds the whole text in its tooltip.
  window->TC->setCurrentWidget(window->TI_config);
  auto *reason = qobject_cast<ElidedLabel *>(config->L_bs2_api_reason);
  ASSERT_NE(reason, nullptr);
  EXPECT_TRUE(reason->isElided());
  EXPECT_TRUE(reason->shownText().endsWith(u'\u2026'));
  EXPECT_EQ(reason->effectiveToolTip(), longText);
  EXPECT_LE(rightInWindow(reason), window->width());

  // Narrower still, down to the window's least size.
  window->resize(TFMain::minimumWindowSize.width(), window->height());
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->width() == TFMain::minimumWindowSize.width(); }, 5000));
}
