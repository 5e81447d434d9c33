// The link's dot in the bottom bar: its colour, its tooltip and the list of missed punches.
#include "app/bottombar/LinkStateIndicator.h"
#include "app/bottombar/AppBottomPanel.h"
#include "app/common/ClickableImage.h"

#include <QComboBox>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <string_view>

using namespace Qt::StringLiterals;
using viewercore::LinkState;

namespace {

MissedPunch missed(const QString &person, const QString &device, const QString &time,
                   MissedPunch::Kind kind = MissedPunch::Kind::Missed) {
  MissedPunch row;
  row.person = person;
  row.device = device;
  row.time = time;
  row.kind = kind;
  return row;
}

class LinkStateIndicatorTest : public ::testing::Test {
protected:
  TFAppBottomPanel bar{[](const QUrl &) {}, nullptr};
  LinkStateIndicator *dot = bar.findChild<LinkStateIndicator *>(u"imgLinkState"_s);
};

} // namespace

TEST_F(LinkStateIndicatorTest, SitsInTheBarBesideTheHelpIconAndStartsGrey) {
  ASSERT_NE(dot, nullptr);
  EXPECT_EQ(bar.imgLinkState, dot);
  EXPECT_EQ(dot->state(), LinkState::NotConfigured);
  EXPECT_EQ(dot->toolTip(), u"Not configured"_s);
  bar.resize(600, 36);
  bar.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
  // At the right, just left of the help icon.
  EXPECT_LT(dot->geometry().right(), bar.imgHelp->geometry().left() + 1);
  EXPECT_GT(dot->geometry().left(), bar.CB_Language->geometry().left());
}

TEST_F(LinkStateIndicatorTest, EachStateHasItsColourAndTheSupervisorsText) {
  // Hues in degrees, with room either side; grey has no saturation.
  const struct {
    LinkState state;
    const char *colour;
    int lowHue, highHue;
  } cases[] = {
      {LinkState::Connected, "green", 90, 150},    {LinkState::Connecting, "amber", 30, 50},
      {LinkState::Reconnecting, "amber", 30, 50},  {LinkState::LoginRefused, "red", -1, 10},
      {LinkState::NotConfigured, "grey", -1, 360},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.colour);
    const QString text = viewercore::linkStateName(c.state) + u" since 2026-12-20 09:00:00"_s;
    dot->setStatus(c.state, text);
    EXPECT_EQ(dot->state(), c.state);
    EXPECT_EQ(dot->toolTip(), text);
    const QColor colour = dot->colour();
    if (std::string_view(c.colour) == "grey") {
      EXPECT_EQ(colour.hsvSaturation(), 0);
    } else {
      EXPECT_GT(colour.hsvSaturation(), 128);
      EXPECT_GE(colour.hsvHue(), c.lowHue);
      EXPECT_LE(colour.hsvHue(), c.highHue);
    }
  }
}

TEST_F(LinkStateIndicatorTest, AClickListsThePunchesOfEachOutageDated) {
  const QDateTime from(QDate(2026, 12, 20), QTime(8, 50));
  const QDateTime to(QDate(2026, 12, 20), QTime(9, 0));
  dot->setStatus(LinkState::Connected, u"Connected since 2026-12-20 09:00:00"_s);
  dot->addOutagePunches(from, to,
                        {missed(u"Anna Puig (Id. 7)"_s, u"Main Entrance"_s, u"2026-12-20 08:55:10"_s),
                         missed(QString(), u"Gate"_s, u"2026-12-20 08:57:00"_s)},
                        false);
  EXPECT_EQ(dot->toolTip(), u"Connected since 2026-12-20 09:00:00\n\n"
                            u"Link down from 2026-12-20 08:50:00 to 09:00:00: 2 punches\n"
                            u"2026-12-20 08:55:10  Anna Puig (Id. 7)  Main Entrance\n"
                            u"2026-12-20 08:57:00  -  Gate"_s);
  bar.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
  EXPECT_EQ(dot->missedList(), nullptr);
  QTest::mouseClick(dot, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return dot->missedList() != nullptr; }, 5000));
  QListWidget *list = dot->missedList();
  ASSERT_EQ(list->count(), 3);
  EXPECT_EQ(list->item(1)->text(), u"2026-12-20 08:55:10  Anna Puig (Id. 7)  Main Entrance"_s);

  // The next outage: while it lasts the tooltip names only the earlier one, dated; once searched
  // it is the one the tooltip names, and the list keeps both.
  dot->setStatus(LinkState::Reconnecting, u"Lost, reconnecting since 2026-12-20 10:00:00"_s);
  EXPECT_TRUE(dot->toolTip().contains(u"Link down from 2026-12-20 08:50:00 to 09:00:00: 2 punches"_s));
  dot->addOutagePunches(from.addSecs(3600 + 600), to.addSecs(3600 + 300), {}, false);
  EXPECT_TRUE(dot->toolTip().endsWith(u"Link down from 2026-12-20 10:00:00 to 10:05:00: no punch missed\n"
                                      u"1 earlier outage in the list (click)"_s))
      << dot->toolTip().toStdString();
  dot->openMissedList();
  ASSERT_NE(dot->missedList(), nullptr);
  ASSERT_EQ(dot->missedList()->count(), 4);
  EXPECT_EQ(dot->missedList()->item(0)->text(),
            u"Link down from 2026-12-20 10:00:00 to 10:05:00: no punch missed"_s);
  EXPECT_EQ(dot->missedPunches().size(), 2u);
}

TEST_F(LinkStateIndicatorTest, WithNothingMissedTheListSaysSo) {
  dot->openMissedList();
  ASSERT_NE(dot->missedList(), nullptr);
  ASSERT_EQ(dot->missedList()->count(), 1);
  EXPECT_EQ(dot->missedList()->item(0)->text(), u"No punches were missed"_s);
  dot->addLatePunches({});
  EXPECT_EQ(dot->toolTip(), u"Not configured"_s);
}

TEST_F(LinkStateIndicatorTest, ALongListIsShortenedInTheTooltipOnly) {
  std::vector<MissedPunch> many;
  for (int i = 0; i < 25; ++i)
    many.push_back(missed(u"(Id. "_s + QString::number(i) + u")"_s, u"Gate"_s, u"2026-12-20 08:00:00"_s));
  dot->addOutagePunches(QDateTime(QDate(2026, 12, 20), QTime(7, 0)),
                        QDateTime(QDate(2026, 12, 20), QTime(9, 0)), many, false);
  EXPECT_EQ(dot->toolTip().count(u'\n'), 2 + 10 + 1);
  EXPECT_TRUE(dot->toolTip().endsWith(u"(click for all)"_s));
  dot->openMissedList();
  ASSERT_NE(dot->missedList(), nullptr);
  EXPECT_EQ(dot->missedList()->count(), 1 + 25);
}
