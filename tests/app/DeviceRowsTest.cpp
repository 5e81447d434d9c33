// The device page's rows brought to each list in slices: order, reuse of the rows of the last list,
// a list replacing one on its way, and the note on rows without an id.
#include "app/devices/DeviceRows.h"

#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

std::vector<DeviceEntry> devices(int count, const QString &prefix) {
  std::vector<DeviceEntry> list;
  for (int i = 0; i < count; ++i)
    list.push_back({QString::number(1000 + i), prefix + QString::number(i), i % 7 != 0, {}});
  return list;
}

class DeviceRowsTest : public ::testing::Test {
protected:
  DeviceRowsTest() {
    m_area.setWidgetResizable(true);
    m_area.setWidget(new QWidget);
    m_area.resize(400, 300);
    m_area.show();
    m_rows = std::make_unique<DeviceRows>(
        m_area.widget(),
        [this](const DeviceEntry &device, bool selected, QFrame *reused) {
          QFrame *row = reused ? reused : new QFrame;
          if (!reused) {
            row->setFixedHeight(25);
            new QLabel(row);
            ++m_made;
          }
          row->setObjectName(u"device_"_s + device.id);
          row->findChild<QLabel *>()->setText(device.name + (selected ? u" [x]"_s : QString()));
          return row;
        },
        nullptr);
  }

  void showAndWait(std::vector<DeviceEntry> list, QSet<QString> selected = {}, int withoutId = 0) {
    QSignalSpy finished(m_rows.get(), &DeviceRows::finished);
    m_rows->show(std::move(list), std::move(selected), withoutId);
    ASSERT_TRUE(finished.count() == 1 || finished.wait(10000));
    EXPECT_FALSE(m_rows->busy());
  }

  // The rows top to bottom, as the page shows them.
  QList<QFrame *> shown() {
    QList<QFrame *> rows;
    for (QFrame *frame : m_area.widget()->findChildren<QFrame *>())
      if (frame->objectName().startsWith(u"device_"_s))
        rows.append(frame);
    const auto top = [this](QFrame *row) { return row->mapTo(m_area.widget(), QPoint(0, 0)).y(); };
    std::sort(rows.begin(), rows.end(), [&](QFrame *a, QFrame *b) { return top(a) < top(b); });
    return rows;
  }

  void expectRows(const std::vector<DeviceEntry> &list, const QString &suffixOfFirst = {}) {
    const QList<QFrame *> rows = shown();
    ASSERT_EQ(rows.size(), qsizetype(list.size()));
    for (qsizetype i = 0; i < rows.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(rows[i]->objectName(), u"device_"_s + list[std::size_t(i)].id);
      EXPECT_TRUE(rows[i]->isVisibleTo(&m_area));
      EXPECT_EQ(rows[i]->height(), 25);
      if (i > 0) { // one under the other, never overlapping
        EXPECT_GT(rows[i]->mapTo(m_area.widget(), QPoint(0, 0)).y(),
                  rows[i - 1]->mapTo(m_area.widget(), QPoint(0, 24)).y());
      }
    }
    if (!rows.isEmpty() && !suffixOfFirst.isNull()) {
      EXPECT_EQ(rows[0]->findChild<QLabel *>()->text(), list[0].name + suffixOfFirst);
    }
  }

  QScrollArea m_area;
  std::unique_ptr<DeviceRows> m_rows;
  int m_made = 0;
};

TEST_F(DeviceRowsTest, ListsOfEverySizeShowInOrderAndKeepTheRowsOfTheLastOne) {
  const std::vector<DeviceEntry> first = devices(1234, u"A"_s);
  showAndWait(first, {first[0].id});
  expectRows(first, u" [x]"_s);
  EXPECT_EQ(m_made, 1234);
  const QFrame *firstRow = shown().first();

  const std::vector<DeviceEntry> shorter = devices(30, u"B"_s);
  showAndWait(shorter);
  expectRows(shorter, QString());
  EXPECT_EQ(m_made, 1234) << "a shorter list is shown on the rows there were";
  EXPECT_EQ(shown().first(), firstRow);

  const std::vector<DeviceEntry> longer = devices(401, u"C"_s);
  showAndWait(longer);
  expectRows(longer, QString());
  EXPECT_EQ(m_made, 1234 + 401 - 30);
  EXPECT_GE(m_area.widget()->minimumHeight(), 401 * 25) << "the list is as tall as its rows";

  showAndWait({});
  EXPECT_TRUE(shown().isEmpty());
}

TEST_F(DeviceRowsTest, AListArrivingWhileOneIsOnItsWayReplacesIt) {
  QSignalSpy finished(m_rows.get(), &DeviceRows::finished);
  m_rows->show(devices(5000, u"A"_s), {}, 0);
  ASSERT_TRUE(m_rows->busy()) << "thousands of rows take more than one slice";
  const std::vector<DeviceEntry> replacement = devices(77, u"B"_s);
  m_rows->show(replacement, {}, 0);
  ASSERT_TRUE(finished.wait(10000));
  QTest::qWait(1);
  EXPECT_EQ(finished.count(), 1);
  expectRows(replacement, QString());
}

TEST_F(DeviceRowsTest, TheNoteOnRowsWithoutAnIdComesAfterTheRowsAndGoesWithThem) {
  const std::vector<DeviceEntry> list = devices(60, u"A"_s);
  showAndWait(list, {}, 3);
  auto *note = m_area.widget()->findChild<QLabel *>(u"L_devices_unreadable"_s);
  ASSERT_TRUE(note);
  EXPECT_EQ(note->text(), u"3 device rows could not be read (no id)"_s);
  EXPECT_TRUE(note->isVisibleTo(&m_area));
  EXPECT_GT(note->mapTo(m_area.widget(), QPoint(0, 0)).y(),
            shown().last()->mapTo(m_area.widget(), QPoint(0, 24)).y());

  showAndWait(list, {}, 0);
  EXPECT_FALSE(m_area.widget()->findChild<QLabel *>(u"L_devices_unreadable"_s));
}

} // namespace
