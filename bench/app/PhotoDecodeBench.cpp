// The photo decode alone, for reading punch to screen: a kept PhotoDecoder (as the viewer's worker
// has) at the sizes the viewer draws, against the baseline of that benchmark, a bare QImage decode
// of the same bytes (the simulator's 480x640 JPEG portrait, about 43 KB). Median of 300 decodes
// each, taken in turns as a punch meets them (caches shared with other work), printed as a ratio.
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

double micros(const QElapsedTimer &timer) { return static_cast<double>(timer.nsecsElapsed()) / 1000.0; }

double median(std::vector<double> samples) {
  std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
  return samples[samples.size() / 2];
}

void BM_DecodePhotoVsBareQImage(benchmark::State &state) {
  const QSize target(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  PhotoDecoder decoder; // as the viewer's worker keeps one
  std::vector<double> bareSamples, sizedSamples;
  QSize decoded;
  for (auto _ : state) {
    // In turns, so that a change in the machine's load falls on both alike.
    for (int i = 0; i < kDecodes; ++i) {
      QElapsedTimer timer;
      timer.start();
      QImage whole;
      whole.loadFromData(portrait());
      bareSamples.push_back(micros(timer));
      benchmark::DoNotOptimize(whole);
      timer.start();
      const QImage image = decoder.decode(portrait(), target);
      sizedSamples.push_back(micros(timer));
      decoded = image.size();
      benchmark::DoNotOptimize(image);
    }
  }
  const double bare = median(bareSamples), sized = median(sizedSamples);
  state.counters["bare_qimage_median_us"] = bare;
  state.counters["PhotoDecoder_median_us"] = sized;
  state.counters["ratio"] = sized / bare;
  std::printf("PhotoDecoder to %dx%d  median %6.0f us   bare QImage 480x640 median %6.0f us   ratio %.2fx\n",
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
