#include "app/viewercore/ViewerLayout.h"

#include <algorithm>
#include <cmath>

namespace {

// The window's design: 472 by 586 (bottom bar included).
constexpr double kDesignWidth = 472, kDesignHeight = 586;

int scaled(int value, double scale) { return static_cast<int>(std::lround(value * scale)); }

} // namespace

ViewerLayout viewerLayout(QSize page, int baseFontPoints, bool strip) {
  ViewerLayout layout;
  layout.lineFontPoints = baseFontPoints;
  if (!page.isEmpty()) {
    // The height decides (a monitor is wider than the portrait): the texts and the strip take the
    // same share of it as in the window, never less than there nor so much that the photo vanishes.
    layout.scale = std::clamp(std::min(page.height() / kDesignHeight, page.width() / kDesignWidth), 1.0, 4.0);
  }
  const double s = layout.scale;
  layout.nameHeight = scaled(layout.nameHeight, s);
  layout.lineHeight = scaled(layout.lineHeight, s);
  layout.nameFontPoints = scaled(layout.nameFontPoints, s);
  layout.lineFontPoints = scaled(baseFontPoints, s);
  layout.stripHeight = strip ? scaled(layout.stripHeight, s) : 0;
  layout.photoMargin = scaled(layout.photoMargin, s);
  return layout;
}

int stripRoom(const ViewerLayout &layout, const PageRoom &room) {
  if (layout.stripHeight <= 0 || room.page.isEmpty())
    return 0;
  const int texts = layout.nameHeight + room.lines * layout.lineHeight;
  const int photo = room.page.height() - texts - layout.photoMargin - layout.stripHeight;
  if (photo < scaled(kLeastPhotoHeight, layout.scale))
    return 0;
  return room.page.width() / std::max(1, room.leastBoxWidth);
}
