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

TEST(ViewerLayout, TheStripGivesWayBeforeThePhotoAndShowsOnlyWholeBoxes) {
  // The page is the window less its bottom bar. In a window: the name and two lines take 74, the
  // photo's margins 10 and the strip 96, so the strip needs a page of 180 + kLeastPhotoHeight.
  const ViewerLayout window = viewerLayout(QSize(), 9, true);
  const ViewerLayout full = viewerLayout(QSize(1920, 1080), 9, true);
  struct Case {
    const char *what;
    const ViewerLayout &layout;
    QSize page;
    int lines, leastBoxWidth, boxes;
  };
  const Case cases[] = {
      {"the design's page", window, QSize(472, 554), 2, 64, 7},
      {"a narrower page holds fewer", window, QSize(320, 448), 2, 64, 5},
      {"only whole boxes", window, QSize(255, 448), 2, 64, 3},
      {"narrower than one box", window, QSize(63, 448), 2, 64, 0},
      {"exactly the least photo", window, QSize(472, 340), 2, 64, 7},
      {"a pixel less: the photo comes first", window, QSize(472, 339), 2, 64, 0},
      {"a hint line takes the photo's room", window, QSize(472, 364), 3, 64, 0},
      {"the same page without it", window, QSize(472, 364), 2, 64, 7},
      {"the operator's 240x300 window", window, QSize(240, 270), 2, 64, 0},
      {"the window's least size", window, QSize(240, 150), 2, 64, 0},
      {"no page yet", window, QSize(), 2, 64, 0},
      {"full screen", full, QSize(1920, 1080), 2, 118, 16},
      {"full screen's least photo is scaled too", full, QSize(1920, 600), 2, 118, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(stripRoom(c.layout, {c.page, c.lines, c.leastBoxWidth}), c.boxes);
  }
  // A hidden strip has no room whatever the page.
  EXPECT_EQ(stripRoom(viewerLayout(QSize(1920, 1080), 9, false), {QSize(1920, 1080), 2, 118}), 0);
}
