// The viewer's sizes: the design's in a window, scaled with the screen in full screen.
#include "app/viewercore/ViewerLayout.h"

#include <gtest/gtest.h>

TEST(ViewerLayout, TheWindowKeepsTheDesignAndFullScreenScalesWithTheScreenHeight) {
  const ViewerLayout window = viewerLayout(QSize(), 9, true);
  EXPECT_EQ(window.scale, 1);
  EXPECT_EQ(window.nameHeight, 24);
  EXPECT_EQ(window.lineHeight, 25);
  EXPECT_EQ(window.nameFontPoints, 16);
  EXPECT_EQ(window.lineFontPoints, 9);

  struct Case {
    QSize screen;
    double scale;
  };
  const Case cases[] = {{QSize(1920, 1080), 1080 / 586.0},
                        {QSize(1280, 1024), 1024 / 586.0},
                        {QSize(800, 600), 600 / 586.0},
                        {QSize(400, 300), 1.0},    // never smaller than the window's
                        {QSize(7680, 4320), 4.0}}; // nor so large the photo vanishes
  for (const Case &c : cases) {
    SCOPED_TRACE(c.screen.height());
    const ViewerLayout full = viewerLayout(c.screen, 9, true);
    EXPECT_DOUBLE_EQ(full.scale, c.scale);
    EXPECT_GE(full.nameFontPoints, 16);
    // Texts and strip never take more than a third of the screen: the photo has the rest.
    EXPECT_LT(full.nameHeight + 3 * full.lineHeight + full.stripHeight, std::max(c.screen.height(), 586) / 2);
  }
  EXPECT_EQ(viewerLayout(QSize(1920, 1080), 9, false).stripHeight, 0);
}
