#pragma once

#include <QSize>

// The viewer page's sizes for the space it has: the design's in a window, scaled with the screen in
// full screen, so that on a monitor of its own the photo takes what the texts and the strip leave
// and the texts grow with it.
struct ViewerLayout {
  double scale = 1;
  int nameHeight = 24, lineHeight = 25;    // label heights
  int nameFontPoints = 16, lineFontPoints; // lineFontPoints: the page's own font size
  int stripHeight = 96;                    // the recent strip (0 when it is hidden)
  int photoMargin = 10;
};

// page: the viewer page's size in full screen, or empty for the window's design layout;
// baseFontPoints: the page's font size; strip: whether the recent strip shows.
ViewerLayout viewerLayout(QSize page, int baseFontPoints, bool strip);
