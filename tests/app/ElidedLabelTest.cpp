// A one-line label that is cut with "…" rather than widen its window, the whole text in its tooltip.
#include "app/common/ElidedLabel.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(ElidedLabel, ALongTextIsCutWithAMarkAndTheWholeTextInTheTooltip) {
  ElidedLabel label(u"Devices"_s);
  label.resize(200, 20);
  label.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));
  EXPECT_FALSE(label.isElided());
  EXPECT_TRUE(label.effectiveToolTip().isEmpty());

  const QString longText =
      u"Devices - no connection to the server (Failed to connect to 192.0.2.1 port 443)"_s;
  label.setText(longText);
  EXPECT_TRUE(label.isElided());
  EXPECT_TRUE(label.shownText().endsWith(u'\u2026')) << label.shownText().toStdString();
  EXPECT_LE(label.fontMetrics().horizontalAdvance(label.shownText()), label.contentsRect().width());
  EXPECT_EQ(label.effectiveToolTip(), longText);
  EXPECT_EQ(label.text(), longText); // the text itself is whole
  // It never asks for the room the text would need.
  EXPECT_LT(label.minimumSizeHint().width(), label.fontMetrics().horizontalAdvance(longText));

  // A tooltip of its own wins.
  label.setToolTip(u"the whole name"_s);
  EXPECT_EQ(label.effectiveToolTip(), u"the whole name"_s);
  label.setToolTip(QString());
  label.resize(2000, 20);
  EXPECT_FALSE(label.isElided());
  EXPECT_TRUE(label.effectiveToolTip().isEmpty());
}

TEST(ElidedLabel, ALineOfFixedHeightAsksForTheSameRoomWhateverItsText) {
  ElidedLabel label(u"---"_s);
  label.setFixedHeight(24);
  const QSize hint = label.sizeHint(), least = label.minimumSizeHint();
  EXPECT_EQ(least.height(), 24);
  for (const QString &text : {QString(), u"Jordi Vidal (Id. 8)"_s, u"A very long name "_s.repeated(10)}) {
    label.setText(text);
    EXPECT_EQ(label.sizeHint(), hint) << text.toStdString();
    EXPECT_EQ(label.minimumSizeHint(), least) << text.toStdString();
  }
  // Without a fixed height its height is its text's, as a label's.
  ElidedLabel free(u"two"_s);
  EXPECT_EQ(free.minimumSizeHint().height(), QLabel(u"two"_s).minimumSizeHint().height());
}
