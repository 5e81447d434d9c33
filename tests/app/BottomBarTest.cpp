// The bottom bar: which controls each page shows, and the help menu read from the settings.
#include "AppFixture.h"

#include "app/bottombar/AppBottomPanel.h"
#include "app/common/ClickableImage.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

enum class Icon { Hidden, Usable, Greyed };

Icon state(TClickableImage *icon) {
  if (icon->isHidden())
    return Icon::Hidden;
  EXPECT_DOUBLE_EQ(icon->opacity(), icon->isEnabled() ? 1.0 : 0.4);
  return icon->isEnabled() ? Icon::Usable : Icon::Greyed;
}

} // namespace

TEST_F(AppFixture, BottomBarFollowsThePageTable) {
  startServer();
  provisionGoodConnection();
  auto window = startWindow();
  TFAppBottomPanel *bar = window->FAppBottomPanel;
  EXPECT_EQ(bar->btnRefresh_A->toolTip(), u"Refresh"_s);

  struct Row {
    const char *page;
    std::function<void()> go;
    bool accessButton;
    Icon config, devices, viewer;
    bool refresh;
  };
  const Row table[] = {
      {"viewer (start)", [] {}, false, Icon::Greyed, Icon::Usable, Icon::Greyed, false},
      {"devices", [&] { QTest::mouseClick(bar->imgSettings, Qt::LeftButton); }, false, Icon::Usable,
       Icon::Greyed, Icon::Usable, true},
      {"viewer", [&] { QTest::mouseClick(bar->imgAplicacio, Qt::LeftButton); }, false, Icon::Greyed,
       Icon::Usable, Icon::Greyed, false},
      {"devices again", [&] { QTest::mouseClick(bar->imgSettings, Qt::LeftButton); }, false, Icon::Usable,
       Icon::Greyed, Icon::Usable, true},
      {"configuration", [&] { QTest::mouseClick(bar->imgConfig, Qt::LeftButton); }, true, Icon::Hidden,
       Icon::Hidden, Icon::Hidden, false},
  };
  for (const Row &row : table) {
    SCOPED_TRACE(row.page);
    row.go();
    EXPECT_EQ(!bar->Btn_AccesAplicacio->isHidden(), row.accessButton);
    EXPECT_EQ(state(bar->imgConfig), row.config);
    EXPECT_EQ(state(bar->imgSettings), row.devices);
    EXPECT_EQ(state(bar->imgAplicacio), row.viewer);
    EXPECT_EQ(!bar->btnRefresh_A->isHidden(), row.refresh);
    EXPECT_TRUE(bar->btnRefresh_B->isHidden());
    EXPECT_TRUE(bar->imgTest->isHidden());
    EXPECT_TRUE(bar->imgUserIdChange->isHidden());
  }
  // The configuration page keeps the bar: its fields name the working stored connection, so the
  // access button leads back to the devices without a new test.
  EXPECT_TRUE(bar->isVisible());
  EXPECT_TRUE(bar->Btn_AccesAplicacio->isEnabled());
  QTest::mouseClick(bar->Btn_AccesAplicacio, Qt::LeftButton);
  EXPECT_EQ(window->TC->currentWidget(), window->TI_aplicacio);
  waitDevices(*window);
}

TEST_F(AppFixture, GreyedIconIgnoresClicks) {
  startServer();
  provisionGoodConnection();
  auto window = startWindow();
  ASSERT_FALSE(window->FAppBottomPanel->imgConfig->isEnabled());
  QTest::mouseClick(window->FAppBottomPanel->imgConfig, Qt::LeftButton);
  EXPECT_EQ(window->TC->currentWidget(), window->TI_Viewer);
}

TEST_F(AppFixture, HelpMenuComesFromTheHelpSetting) {
  startServer();
  provisionGoodConnection();
  struct Case {
    const char *what;
    QString help;
    QStringList items;
  };
  const Case cases[] = {
      {"one entry",
       uR"([{"name_": "Manual", "url_": "https://help.example.invalid/manual"}])"_s,
       {u"Manual"_s}},
      {"entries without both members are skipped",
       uR"([{"name_": "A", "url_": "https://a.example.invalid/"}, {"name_": "B"}, 7, {"name_ENG": "C", "url_ENG": "x"}])"_s,
       {u"A"_s}},
      {"an object instead of an array",
       uR"({"name_": "Manual", "url_": "https://x.example.invalid/"})"_s,
       {}},
      {"not JSON", u"help me"_s, {}},
      {"absent", {}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    if (c.help.isNull())
      TAPIRegistry::DelValue(AppIdentity().AppSettingsFolder, u"help"_s);
    else
      setString(u"help"_s, c.help);
    auto window = startWindow();
    TFAppBottomPanel *bar = window->FAppBottomPanel;
    QStringList items;
    for (QAction *action : bar->PUpMnu_help->actions())
      items.append(action->text());
    EXPECT_EQ(items, c.items);
    EXPECT_EQ(bar->imgHelp->isHidden(), c.items.isEmpty());
    EXPECT_TRUE(bar->CB_Language->isHidden());
    window->close();
  }
}

TEST_F(AppFixture, RightClickOnHelpShowsTheMenuAndAnItemOpensItsLink) {
  startServer();
  provisionGoodConnection();
  setString(u"help"_s, uR"([{"name_": "Manual", "url_": "https://help.example.invalid/manual?p=1"}])"_s);
  auto window = startWindow();
  TFAppBottomPanel *bar = window->FAppBottomPanel;
  const QPoint centre = bar->imgHelp->rect().center();
  QContextMenuEvent rightClick(QContextMenuEvent::Mouse, centre, bar->imgHelp->mapToGlobal(centre));
  QCoreApplication::sendEvent(bar->imgHelp, &rightClick);
  ASSERT_TRUE(QTest::qWaitFor([&] { return bar->PUpMnu_help->isVisible(); }, 5000));
  bar->PUpMnu_help->actions().at(0)->trigger();
  ASSERT_EQ(m_opened.size(), 1u);
  EXPECT_EQ(m_opened[0], QUrl(u"https://help.example.invalid/manual?p=1"_s));
}

TEST_F(AppFixture, HelpLinkToAnExistingFileOpensAsThatFile) {
  const QString manual = QDir::toNativeSeparators(m_config.filePath(u"help manual.pdf"_s));
  QFile file(manual);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  const QString help =
      u"[{\"name_\": \"Manual\", \"url_\": \"%1\"}, {\"name_\": \"Web\", \"url_\": "
      u"\"https://help.example.invalid/a b\"}]"_s.arg(TAPIRegistry::AddJSONEscapeCodes(manual));
  setString(u"help"_s, help);
  auto window = startWindow();
  const QList<QAction *> items = window->FAppBottomPanel->PUpMnu_help->actions();
  ASSERT_EQ(items.size(), 2);
  items[0]->trigger();
  items[1]->trigger();
  ASSERT_EQ(m_opened.size(), 2u);
  EXPECT_EQ(m_opened[0], QUrl::fromLocalFile(QDir::fromNativeSeparators(manual)));
  EXPECT_EQ(m_opened[1], QUrl(u"https://help.example.invalid/a b"_s));
}
