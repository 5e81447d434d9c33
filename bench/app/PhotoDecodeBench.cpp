// The photo decode alone, for reading punch to screen: decodePhoto at the sizes the viewer draws
// against the baseline of that benchmark, a bare QImage decode of the same bytes (the simulator's
// 480x640 JPEG portrait, about 43 KB). Median of 300 decodes each, printed as a ratio.
#include "app/viewercore/PhotoDecode.h"
#include "bs2-sim/Portrait.h"

#include <QElapsedTimer>
#include <QImage>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int kDecodes = 300;

const QByteArray &portrait() {
  static const QByteArray bytes = bs2sim::paddedJpeg(bs2sim::portraitPhotoJpeg(u"Person 3"_s), 43074);
  return bytes;
}

template <class Decode> double medianMicros(Decode decode) {
  std::vector<double> samples;
  for (int i = 0; i < kDecodes; ++i) {
    QElapsedTimer timer;
    timer.start();
    decode();
    samples.push_back(static_cast<double>(timer.nsecsElapsed()) / 1000.0);
  }
  std::nth_element(samples.begin(), samples.begin() + kDecodes / 2, samples.end());
  return samples[kDecodes / 2];
}

void BM_DecodePhotoVsBareQImage(benchmark::State &state) {
  const QSize target(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  double bare = 0, sized = 0;
  QSize decoded;
  for (auto _ : state) {
    bare = medianMicros([] {
      QImage image;
      image.loadFromData(portrait());
      benchmark::DoNotOptimize(image);
    });
    sized = medianMicros([&] {
      const QImage image = decodePhoto(portrait(), target);
      decoded = image.size();
      benchmark::DoNotOptimize(image);
    });
  }
  state.counters["bare_qimage_median_us"] = bare;
  state.counters["decodePhoto_median_us"] = sized;
  state.counters["ratio"] = sized / bare;
  std::printf("decodePhoto to %dx%d  median %6.0f us   bare QImage 480x640 median %6.0f us   ratio %.2fx\n",
              decoded.width(), decoded.height(), sized, bare, sized / bare);
}
// The default window's photo view, and one at most half the portrait.
BENCHMARK(BM_DecodePhotoVsBareQImage)
    ->Args({349, 466})
    ->Args({240, 320})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
