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
  int photoMargin = 10;                    // around the photo, above and below it together
};

// page: the viewer page's size in full screen, or empty for the window's design layout;
// baseFontPoints: the page's font size; strip: whether the recent strip shows.
ViewerLayout viewerLayout(QSize page, int baseFontPoints, bool strip);

// What the viewer page holds now, for the room the strip has on it.
struct PageRoom {
  QSize page;            // the viewer page's size
  int lines = 2;         // the text lines under the name
  int leastBoxWidth = 1; // the narrowest box of the strip that shows its time whole
};

// The photo never becomes smaller than this (times the layout's scale) for the strip's sake.
constexpr int kLeastPhotoHeight = 160;

// How many whole boxes of the strip the page has room for: the photo and its lines come first, so
// the strip shows only while the photo keeps kLeastPhotoHeight under it, and then only as many
// boxes as its width holds at their least width. 0: the strip is hidden.
int stripRoom(const ViewerLayout &layout, const PageRoom &room);
