// The device selection page: rows in server order, greyed inactive devices, check boxes stored at once.
#include "AppFixture.h"

#include "app/bottombar/AppBottomPanel.h"
#include "settings/APIRegistry.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

class DevicePageTest : public AppFixture {
protected:
  std::unique_ptr<TFMain> devicePage() {
    startServer();
    provisionGoodConnection();
    auto window = startWindow();
    QTest::mouseClick(window->FAppBottomPanel->imgSettings, Qt::LeftButton);
    EXPECT_EQ(window->TC->currentWidget(), window->TI_aplicacio);
    waitDevices(*window);
    return window;
  }

  static QList<QFrame *> rows(TFMain &window) {
    QList<QFrame *> found;
    const QList<QFrame *> children = window.SB_Devices->widget()->findChildren<QFrame *>();
    for (QFrame *child : children)
      if (child->objectName().startsWith(u"device_"_s))
        found.append(child);
    const auto top = [&window](QFrame *row) {
      return row->mapTo(window.SB_Devices->widget(), QPoint(0, 0)).y();
    };
    std::sort(found.begin(), found.end(), [&](QFrame *a, QFrame *b) { return top(a) < top(b); });
    return found;
  }
};

TEST_F(DevicePageTest, RowsFollowTheServerOrderWithStoredChoicesAndGreyedInactiveDevices) {
  auto window = devicePage();
  const QList<QFrame *> shown = rows(*window);
  const QStringList ids = m_sim->deviceIds();
  ASSERT_EQ(shown.size(), ids.size());
  for (qsizetype i = 0; i < ids.size(); ++i) {
    SCOPED_TRACE(ids[i].toStdString());
    QFrame *row = shown[i];
    EXPECT_EQ(row->objectName(), u"device_"_s + ids[i]);
    EXPECT_EQ(row->height(), 25);
    auto *idBox = row->findChild<QLineEdit *>();
    auto *checkBox = row->findChild<QCheckBox *>();
    auto *name = row->findChild<QLabel *>();
    ASSERT_TRUE(idBox && checkBox && name);
    EXPECT_EQ(idBox->text(), ids[i]);
    EXPECT_TRUE(idBox->isReadOnly());
    const bool active = ids[i] != fixture::kDeviceOff;
    EXPECT_EQ(idBox->isEnabled(), active);
    EXPECT_EQ(name->isEnabled(), active);
    EXPECT_TRUE(checkBox->isEnabled());
    const bool selected =
        ids[i] == fixture::kDeviceA || ids[i] == fixture::kDeviceB || ids[i] == fixture::kDeviceOff;
    EXPECT_EQ(checkBox->isChecked(), selected);
  }
  EXPECT_EQ(shown[0]->findChild<QLabel *>()->text(), u"Main Entrance"_s);
  EXPECT_FALSE(hasValue(u"device_"_s + fixture::kDeviceNeverStored)); // building writes nothing
}

TEST_F(DevicePageTest, CheckBoxesWriteAtOnceAndARebuildShowsTheStoredStateOnce) {
  auto window = devicePage();
  auto box = [&](const QString &id) {
    return window->SB_Devices->widget()->findChild<QFrame *>(u"device_"_s + id)->findChild<QCheckBox *>();
  };
  QTest::mouseClick(box(fixture::kDeviceNeverStored), Qt::LeftButton);
  EXPECT_TRUE(TAPIRegistry::GetBoolExcept(AppIdentity().AppSettingsFolder,
                                          u"device_"_s + fixture::kDeviceNeverStored));
  QTest::mouseClick(box(fixture::kDeviceOff), Qt::LeftButton); // greyed, but still changeable
  EXPECT_FALSE(
      TAPIRegistry::GetBoolExcept(AppIdentity().AppSettingsFolder, u"device_"_s + fixture::kDeviceOff));

  // Two rebuilds one after the other.
  QTest::mouseClick(window->FAppBottomPanel->btnRefresh_A, Qt::LeftButton);
  waitDevices(*window);
  window->btnRefreshClick();
  waitDevices(*window);
  EXPECT_EQ(rows(*window).size(), m_sim->deviceIds().size());
  EXPECT_TRUE(box(fixture::kDeviceNeverStored)->isChecked());
  EXPECT_FALSE(box(fixture::kDeviceOff)->isChecked());
}

TEST_F(DevicePageTest, FailingListShowsTheMessageAndNoRows) {
  auto window = devicePage();
  m_sim->failNext(500);
  window->btnRefreshClick();
  waitDevices(*window);
  EXPECT_TRUE(rows(*window).isEmpty());
  ASSERT_EQ(m_messages.size(), 1);
  EXPECT_EQ(m_messages[0], u"ERROR getDeviceList:HTTPProtocolError:500"_s);
}

TEST_F(DevicePageTest, RefusedListGivesAnEmptyPageWithoutMessage) {
  auto window = devicePage();
  m_sim->failNext(401);
  window->btnRefreshClick();
  waitDevices(*window);
  EXPECT_TRUE(rows(*window).isEmpty());
  EXPECT_TRUE(m_messages.isEmpty());
}

TEST_F(DevicePageTest, InTheNarrowestWindowTheRowsKeepTheirGapsAndCutTheNames) {
  auto window = devicePage();
  window->resize(TFMain::minimumWindowSize.width(), 400);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->width() == TFMain::minimumWindowSize.width(); }, 5000));
  QApplication::processEvents();
  const QList<QFrame *> shown = rows(*window);
  ASSERT_FALSE(shown.isEmpty());
  for (QFrame *row : shown) {
    SCOPED_TRACE(row->objectName().toStdString());
    auto *idBox = row->findChild<QLineEdit *>();
    auto *checkBox = row->findChild<QCheckBox *>();
    auto *name = row->findChild<QLabel *>();
    ASSERT_TRUE(idBox && checkBox && name);
    // The same gap between the cells in every row, however long its name.
    EXPECT_EQ(checkBox->x() - (idBox->geometry().right() + 1), 10);
    EXPECT_EQ(name->x() - (checkBox->geometry().right() + 1), 10);
    EXPECT_LE(row->mapTo(window.get(), QPoint(row->width(), 0)).x(), window->width());
  }
}
