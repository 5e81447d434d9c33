#pragma once

#include <QImage>

#include <algorithm>
#include <cstdlib>

// How far two pictures of the same size are apart.
struct ImageDifference {
  double mean;        // per channel, over every pixel
  double farOffShare; // the share of pixels with a channel more than 32 off
};

inline ImageDifference imageDifference(const QImage &actual, const QImage &expected) {
  double total = 0;
  qint64 farOff = 0;
  for (int y = 0; y < actual.height(); ++y)
    for (int x = 0; x < actual.width(); ++x) {
      const QRgb a = actual.pixel(x, y), e = expected.pixel(x, y);
      const int dr = std::abs(qRed(a) - qRed(e)), dg = std::abs(qGreen(a) - qGreen(e)),
                db = std::abs(qBlue(a) - qBlue(e));
      total += dr + dg + db;
      farOff += std::max({dr, dg, db}) > 32;
    }
  const double pixels = double(actual.width()) * actual.height();
  return {total / (3 * pixels), double(farOff) / pixels};
}
