#include "app/viewercore/PlaneScale.h"

#include <algorithm>
#include <cstring>
#include <vector>

// SSE2 is part of every x86-64 processor; elsewhere the plain loops below do the same work.
#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define VISTREL_PLANE_SCALE_SSE2 1
#endif

namespace {

// Weights in 1/256, which keeps every sum in 16 bits (255 * 256 + 128 < 65536).
constexpr int kWeightBits = 8;
constexpr int kOne = 1 << kWeightBits;

struct Tap {
  int first;          // the left (or upper) source sample
  std::uint16_t next; // the weight of the one after it
};

// For each target sample, where its centre falls among the source samples: (t + 1/2) * step - 1/2
// with step = ratio.source / ratio.target, in 16.16 fixed point, clamped to the first and last.
std::vector<Tap> taps(int source, int target, PlaneRatio ratio) {
  std::vector<Tap> result(static_cast<std::size_t>(target));
  const std::int64_t step = (std::int64_t(ratio.source) << 16) / ratio.target;
  for (int t = 0; t < target; ++t) {
    const std::int64_t centre =
        std::clamp<std::int64_t>((2 * t + 1) * step / 2 - (1 << 15), 0, std::int64_t(source - 1) << 16);
    const int first = static_cast<int>(centre >> 16);
    const int fraction =
        static_cast<int>(((centre & 0xffff) + (1 << (15 - kWeightBits))) >> (16 - kWeightBits));
    result[static_cast<std::size_t>(t)] = {first,
                                           static_cast<std::uint16_t>(first + 1 < source ? fraction : 0)};
  }
  return result;
}

std::uint8_t blend(int a, int b, int weightOfB) {
  return static_cast<std::uint8_t>((a * (kOne - weightOfB) + b * weightOfB + kOne / 2) >> kWeightBits);
}

// out[i] = blend(upper[i], lower[i], lowerWeight) for count samples.
void blendRows(const std::uint8_t *upper, const std::uint8_t *lower, std::uint8_t *out, int count,
               int lowerWeight) {
  int i = 0;
#ifdef VISTREL_PLANE_SCALE_SSE2
  const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(kOne / 2);
  const __m128i wu = _mm_set1_epi16(static_cast<short>(kOne - lowerWeight));
  const __m128i wl = _mm_set1_epi16(static_cast<short>(lowerWeight));
  const auto blended = [&](__m128i u, __m128i l) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(u, wu), _mm_mullo_epi16(l, wl)), half),
                          kWeightBits);
  };
  for (; i + 16 <= count; i += 16) {
    const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i *>(upper + i));
    const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i *>(lower + i));
    const __m128i low = blended(_mm_unpacklo_epi8(u, zero), _mm_unpacklo_epi8(l, zero));
    const __m128i high = blended(_mm_unpackhi_epi8(u, zero), _mm_unpackhi_epi8(l, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_packus_epi16(low, high));
  }
#endif
  for (; i < count; ++i)
    out[i] = blend(upper[i], lower[i], lowerWeight);
}

// The across taps with their weights as (256 - w, w) pairs of 16 bits, ready for the vector code.
struct RowTaps {
  std::vector<int> first;
  std::vector<std::int16_t> weightPairs;
};

RowTaps rowTaps(int source, int target, PlaneRatio ratio) {
  RowTaps result;
  for (const Tap &tap : taps(source, target, ratio)) {
    result.first.push_back(tap.first);
    result.weightPairs.push_back(static_cast<std::int16_t>(kOne - tap.next));
    result.weightPairs.push_back(static_cast<std::int16_t>(tap.next));
  }
  return result;
}

// One target row from one source row that has a spare sample past its end: each target sample
// blends the pair of source samples at its tap.
void resampleRow(const std::uint8_t *row, std::uint8_t *out, const RowTaps &taps) {
  const int count = static_cast<int>(taps.first.size());
  const int *first = taps.first.data();
  const std::int16_t *weights = taps.weightPairs.data();
  int x = 0;
#ifdef VISTREL_PLANE_SCALE_SSE2
  // Eight pairs gathered as 16-bit lanes, spread to (left, right) words, multiplied by their
  // weights and summed pairwise: eight target samples per round.
  const auto pairAt = [row](int at) {
    std::uint16_t pair;
    std::memcpy(&pair, row + at, sizeof pair);
    return static_cast<short>(pair);
  };
  const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi32(kOne / 2);
  for (; x + 8 <= count; x += 8) {
    const int *at = first + x;
    const __m128i pairs = _mm_set_epi16(pairAt(at[7]), pairAt(at[6]), pairAt(at[5]), pairAt(at[4]),
                                        pairAt(at[3]), pairAt(at[2]), pairAt(at[1]), pairAt(at[0]));
    const __m128i lowWeights = _mm_loadu_si128(reinterpret_cast<const __m128i *>(weights + 2 * x));
    const __m128i highWeights = _mm_loadu_si128(reinterpret_cast<const __m128i *>(weights + 2 * x + 8));
    const __m128i low = _mm_srli_epi32(
        _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(pairs, zero), lowWeights), half), kWeightBits);
    const __m128i high = _mm_srli_epi32(
        _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi8(pairs, zero), highWeights), half), kWeightBits);
    const __m128i words = _mm_packs_epi32(low, high);
    _mm_storel_epi64(reinterpret_cast<__m128i *>(out + x), _mm_packus_epi16(words, words));
  }
#endif
  for (; x < count; ++x)
    out[x] = blend(row[first[x]], row[first[x] + 1], weights[2 * x + 1]);
}

} // namespace

void scalePlaneBilinear(ConstPlane source, Plane target) {
  scalePlaneBilinear(source, target, {source.width, target.width}, {source.height, target.height});
}

void scalePlaneBilinear(ConstPlane source, Plane target, PlaneRatio across, PlaneRatio down) {
  if (source.width <= 0 || source.height <= 0 || target.width <= 0 || target.height <= 0 ||
      across.source <= 0 || across.target <= 0 || down.source <= 0 || down.target <= 0)
    return;
  const RowTaps rowTap = rowTaps(source.width, target.width, across);
  const std::vector<Tap> rows = taps(source.height, target.height, down);
  // One spare sample past the end, so that the last tap reads a pair too.
  std::vector<std::uint8_t> row(static_cast<std::size_t>(source.width) + 1);
  for (int y = 0; y < target.height; ++y) {
    const Tap tap = rows[static_cast<std::size_t>(y)];
    const std::uint8_t *upper = source.data + std::ptrdiff_t(tap.first) * source.stride;
    const std::uint8_t *lower = tap.next ? upper + source.stride : upper;
    blendRows(upper, lower, row.data(), source.width, tap.next);
    row.back() = row[static_cast<std::size_t>(source.width) - 1];
    resampleRow(row.data(), target.data + std::ptrdiff_t(y) * target.stride, rowTap);
  }
}
