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

// The pass along the rows works on strips of this many rows turned on their side, so that it blends
// whole vectors as the pass down the columns does, instead of gathering pairs sample by sample.
constexpr int kStrip = 16;

// A 16x16 block of samples turned over its diagonal: row r of out is column r of in.
void transpose16(const std::uint8_t *in, std::ptrdiff_t inStride, std::uint8_t *out,
                 std::ptrdiff_t outStride) {
#ifdef VISTREL_PLANE_SCALE_SSE2
  // Rows side by side in pairs, then fours, eights and all sixteen: each round interleaves units
  // twice as wide. Written out, so that the sixteen rows stay in registers.
  const auto row = [&](int i) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i * inStride));
  };
  const __m128i r0 = row(0), r1 = row(1);
  const __m128i p0 = _mm_unpacklo_epi8(r0, r1), q0 = _mm_unpackhi_epi8(r0, r1);
  const __m128i r2 = row(2), r3 = row(3);
  const __m128i p1 = _mm_unpacklo_epi8(r2, r3), q1 = _mm_unpackhi_epi8(r2, r3);
  const __m128i r4 = row(4), r5 = row(5);
  const __m128i p2 = _mm_unpacklo_epi8(r4, r5), q2 = _mm_unpackhi_epi8(r4, r5);
  const __m128i r6 = row(6), r7 = row(7);
  const __m128i p3 = _mm_unpacklo_epi8(r6, r7), q3 = _mm_unpackhi_epi8(r6, r7);
  const __m128i r8 = row(8), r9 = row(9);
  const __m128i p4 = _mm_unpacklo_epi8(r8, r9), q4 = _mm_unpackhi_epi8(r8, r9);
  const __m128i r10 = row(10), r11 = row(11);
  const __m128i p5 = _mm_unpacklo_epi8(r10, r11), q5 = _mm_unpackhi_epi8(r10, r11);
  const __m128i r12 = row(12), r13 = row(13);
  const __m128i p6 = _mm_unpacklo_epi8(r12, r13), q6 = _mm_unpackhi_epi8(r12, r13);
  const __m128i r14 = row(14), r15 = row(15);
  const __m128i p7 = _mm_unpacklo_epi8(r14, r15), q7 = _mm_unpackhi_epi8(r14, r15);
  const __m128i c0_0 = _mm_unpacklo_epi16(p0, p1), c1_0 = _mm_unpackhi_epi16(p0, p1);
  const __m128i c2_0 = _mm_unpacklo_epi16(q0, q1), c3_0 = _mm_unpackhi_epi16(q0, q1);
  const __m128i c0_1 = _mm_unpacklo_epi16(p2, p3), c1_1 = _mm_unpackhi_epi16(p2, p3);
  const __m128i c2_1 = _mm_unpacklo_epi16(q2, q3), c3_1 = _mm_unpackhi_epi16(q2, q3);
  const __m128i c0_2 = _mm_unpacklo_epi16(p4, p5), c1_2 = _mm_unpackhi_epi16(p4, p5);
  const __m128i c2_2 = _mm_unpacklo_epi16(q4, q5), c3_2 = _mm_unpackhi_epi16(q4, q5);
  const __m128i c0_3 = _mm_unpacklo_epi16(p6, p7), c1_3 = _mm_unpackhi_epi16(p6, p7);
  const __m128i c2_3 = _mm_unpacklo_epi16(q6, q7), c3_3 = _mm_unpackhi_epi16(q6, q7);
  const __m128i d0_0 = _mm_unpacklo_epi32(c0_0, c0_1), d1_0 = _mm_unpackhi_epi32(c0_0, c0_1);
  const __m128i d0_1 = _mm_unpacklo_epi32(c0_2, c0_3), d1_1 = _mm_unpackhi_epi32(c0_2, c0_3);
  const __m128i d2_0 = _mm_unpacklo_epi32(c1_0, c1_1), d3_0 = _mm_unpackhi_epi32(c1_0, c1_1);
  const __m128i d2_1 = _mm_unpacklo_epi32(c1_2, c1_3), d3_1 = _mm_unpackhi_epi32(c1_2, c1_3);
  const __m128i d4_0 = _mm_unpacklo_epi32(c2_0, c2_1), d5_0 = _mm_unpackhi_epi32(c2_0, c2_1);
  const __m128i d4_1 = _mm_unpacklo_epi32(c2_2, c2_3), d5_1 = _mm_unpackhi_epi32(c2_2, c2_3);
  const __m128i d6_0 = _mm_unpacklo_epi32(c3_0, c3_1), d7_0 = _mm_unpackhi_epi32(c3_0, c3_1);
  const __m128i d6_1 = _mm_unpacklo_epi32(c3_2, c3_3), d7_1 = _mm_unpackhi_epi32(c3_2, c3_3);
  const auto store = [&](int i, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i * outStride), v);
  };
  store(0, _mm_unpacklo_epi64(d0_0, d0_1));
  store(1, _mm_unpackhi_epi64(d0_0, d0_1));
  store(2, _mm_unpacklo_epi64(d1_0, d1_1));
  store(3, _mm_unpackhi_epi64(d1_0, d1_1));
  store(4, _mm_unpacklo_epi64(d2_0, d2_1));
  store(5, _mm_unpackhi_epi64(d2_0, d2_1));
  store(6, _mm_unpacklo_epi64(d3_0, d3_1));
  store(7, _mm_unpackhi_epi64(d3_0, d3_1));
  store(8, _mm_unpacklo_epi64(d4_0, d4_1));
  store(9, _mm_unpackhi_epi64(d4_0, d4_1));
  store(10, _mm_unpacklo_epi64(d5_0, d5_1));
  store(11, _mm_unpackhi_epi64(d5_0, d5_1));
  store(12, _mm_unpacklo_epi64(d6_0, d6_1));
  store(13, _mm_unpackhi_epi64(d6_0, d6_1));
  store(14, _mm_unpacklo_epi64(d7_0, d7_1));
  store(15, _mm_unpackhi_epi64(d7_0, d7_1));
#else
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c)
      out[r * outStride + c] = in[c * inStride + r];
#endif
}

// 16 samples: blend(left[i], right[i], rightWeight).
void blend16(const std::uint8_t *left, const std::uint8_t *right, std::uint8_t *out, int rightWeight) {
#ifdef VISTREL_PLANE_SCALE_SSE2
  const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(kOne / 2);
  const __m128i wl = _mm_set1_epi16(static_cast<short>(kOne - rightWeight));
  const __m128i wr = _mm_set1_epi16(static_cast<short>(rightWeight));
  const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i *>(left));
  const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i *>(right));
  const auto blended = [&](__m128i a, __m128i b) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(a, wl), _mm_mullo_epi16(b, wr)), half),
                          kWeightBits);
  };
  const __m128i low = blended(_mm_unpacklo_epi8(l, zero), _mm_unpacklo_epi8(r, zero));
  const __m128i high = blended(_mm_unpackhi_epi8(l, zero), _mm_unpackhi_epi8(r, zero));
  _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_packus_epi16(low, high));
#else
  for (int i = 0; i < 16; ++i)
    out[i] = blend(left[i], right[i], rightWeight);
#endif
}

} // namespace

void scalePlaneBilinear(ConstPlane source, Plane target) {
  scalePlaneBilinear(source, target, {source.width, target.width}, {source.height, target.height});
}

void scalePlaneBilinear(ConstPlane source, Plane target, PlaneRatio across, PlaneRatio down) {
  if (source.width <= 0 || source.height <= 0 || target.width <= 0 || target.height <= 0 ||
      across.source <= 0 || across.target <= 0 || down.source <= 0 || down.target <= 0)
    return;
  const std::vector<Tap> rows = taps(source.height, target.height, down);
  const std::vector<Tap> columns = taps(source.width, target.width, across);
  // Whole blocks of 16: the samples past a row's end are worked on too but never read back.
  const std::ptrdiff_t sourceWidth = (source.width + kStrip - 1) / kStrip * kStrip;
  const std::ptrdiff_t targetWidth = (target.width + kStrip - 1) / kStrip * kStrip;
  std::vector<std::uint8_t> memory(static_cast<std::size_t>(2 * (sourceWidth + targetWidth) * kStrip));
  std::uint8_t *const strip = memory.data(); // kStrip rows of sourceWidth, down the columns
  std::uint8_t *const turned =
      strip + sourceWidth * kStrip; // sourceWidth rows of kStrip: the strip's columns
  std::uint8_t *const blended = turned + sourceWidth * kStrip; // targetWidth rows of kStrip, along the rows
  std::uint8_t *const back = blended + targetWidth * kStrip;   // kStrip rows of targetWidth
  for (int y0 = 0; y0 < target.height; y0 += kStrip) {
    const int count = std::min(kStrip, target.height - y0);
    for (int r = 0; r < kStrip; ++r) {
      // A last strip of fewer rows repeats its last one, which is then dropped.
      const Tap tap = rows[static_cast<std::size_t>(std::min(y0 + r, target.height - 1))];
      const std::uint8_t *upper = source.data + std::ptrdiff_t(tap.first) * source.stride;
      const std::uint8_t *lower = tap.next ? upper + source.stride : upper;
      blendRows(upper, lower, strip + r * sourceWidth, source.width, tap.next);
    }
    for (std::ptrdiff_t x = 0; x < sourceWidth; x += kStrip)
      transpose16(strip + x, sourceWidth, turned + x * kStrip, kStrip);
    for (int x = 0; x < target.width; ++x) {
      const Tap tap = columns[static_cast<std::size_t>(x)];
      const std::uint8_t *left = turned + std::ptrdiff_t(tap.first) * kStrip;
      blend16(left, tap.next ? left + kStrip : left, blended + std::ptrdiff_t(x) * kStrip, tap.next);
    }
    for (std::ptrdiff_t x = 0; x < targetWidth; x += kStrip)
      transpose16(blended + x * kStrip, kStrip, back + x, targetWidth);
    for (int r = 0; r < count; ++r)
      std::memcpy(target.data + std::ptrdiff_t(y0 + r) * target.stride, back + r * targetWidth,
                  static_cast<std::size_t>(target.width));
  }
}
