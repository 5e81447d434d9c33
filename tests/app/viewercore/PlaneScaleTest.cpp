// The bilinear plane scaler against a plain floating-point rendering of the same filter, at sizes
// that leave the vector code a tail of every length.
#include "app/viewercore/PlaneScale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr std::uint8_t kSentinel = 0xA5;

// Samples with detail in both directions: neighbours differ, so a tap off by one shows.
std::uint8_t sampleAt(int x, int y) {
  return static_cast<std::uint8_t>((x * 37 + y * 91 + (x * y) % 29) & 0xff);
}

// Where target sample t's centre falls in the source, clamped to the first and last samples.
double sourcePosition(int t, int source, int target) {
  return std::clamp((t + 0.5) * source / target - 0.5, 0.0, double(source - 1));
}

double reference(const std::vector<std::uint8_t> &source, int stride, int width, int height, double x,
                 double y) {
  const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
  const int x1 = std::min(x0 + 1, width - 1), y1 = std::min(y0 + 1, height - 1);
  const double fx = x - x0, fy = y - y0;
  const auto at = [&](int px, int py) {
    return double(source[std::size_t(py) * std::size_t(stride) + std::size_t(px)]);
  };
  return (at(x0, y0) * (1 - fx) + at(x1, y0) * fx) * (1 - fy) +
         (at(x0, y1) * (1 - fx) + at(x1, y1) * fx) * fy;
}

struct Case {
  const char *what;
  int sourceWidth, sourceHeight, targetWidth, targetHeight;
};

TEST(PlaneScaleTest, MatchesBilinearFilteringAtEverySample) {
  const Case cases[] = {
      {"the default window's luma", 480, 640, 349, 466},
      {"its chroma", 240, 320, 175, 233},
      {"rows shorter than one vector", 13, 9, 9, 5},
      {"one vector and a tail", 23, 4, 17, 3},
      {"two vectors exactly", 32, 3, 16, 2},
      {"a single column", 1, 40, 1, 29},
      {"a single row", 40, 1, 29, 1},
      {"one sample", 1, 1, 1, 1},
      {"the same size", 37, 11, 37, 11},
      {"enlarged", 5, 4, 13, 9},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Rows with spare bytes at their ends: the source's are never read, the target's never written.
    const int sourceStride = c.sourceWidth + 7, targetStride = c.targetWidth + 5;
    std::vector<std::uint8_t> source(std::size_t(sourceStride) * std::size_t(c.sourceHeight), 0xff);
    for (int y = 0; y < c.sourceHeight; ++y)
      for (int x = 0; x < c.sourceWidth; ++x)
        source[std::size_t(y) * std::size_t(sourceStride) + std::size_t(x)] = sampleAt(x, y);
    std::vector<std::uint8_t> target(std::size_t(targetStride) * std::size_t(c.targetHeight), kSentinel);

    scalePlaneBilinear({source.data(), c.sourceWidth, c.sourceHeight, sourceStride},
                       {target.data(), c.targetWidth, c.targetHeight, targetStride});

    int worst = 0;
    for (int y = 0; y < c.targetHeight; ++y) {
      const double sy = sourcePosition(y, c.sourceHeight, c.targetHeight);
      for (int x = 0; x < c.targetWidth; ++x) {
        const double expected = reference(source, sourceStride, c.sourceWidth, c.sourceHeight,
                                          sourcePosition(x, c.sourceWidth, c.targetWidth), sy);
        const int actual = target[std::size_t(y) * std::size_t(targetStride) + std::size_t(x)];
        worst = std::max(worst, static_cast<int>(std::lround(std::abs(actual - expected))));
      }
      for (int x = c.targetWidth; x < targetStride; ++x)
        ASSERT_EQ(target[std::size_t(y) * std::size_t(targetStride) + std::size_t(x)], kSentinel)
            << "wrote past row " << y;
    }
    // Weights in 1/256 and a rounding between the two passes: within two steps.
    EXPECT_LE(worst, 2);
  }
}

TEST(PlaneScaleTest, SameSizeCopiesAndFlatStaysFlat) {
  std::vector<std::uint8_t> source(31 * 7);
  for (std::size_t i = 0; i < source.size(); ++i)
    source[i] = static_cast<std::uint8_t>(i * 13);
  std::vector<std::uint8_t> copy(source.size());
  scalePlaneBilinear({source.data(), 31, 7, 31}, {copy.data(), 31, 7, 31});
  EXPECT_EQ(copy, source);

  // Full white and full black survive the fixed-point weights unchanged.
  for (const std::uint8_t level : {std::uint8_t(0), std::uint8_t(255)}) {
    const std::vector<std::uint8_t> flat(480 * 64, level);
    std::vector<std::uint8_t> scaled(349 * 47);
    scalePlaneBilinear({flat.data(), 480, 64, 480}, {scaled.data(), 349, 47, 349});
    EXPECT_TRUE(std::all_of(scaled.begin(), scaled.end(), [level](std::uint8_t s) { return s == level; }))
        << int(level);
  }
}

} // namespace
