// Peak resident memory of the photo decode on photos whose headers claim huge frames, against the
// baseline of the idle figure (the decoder warmed on a real portrait): a 38 KB-style progressive JPEG
// declaring 30000x30000 pixels once took the program from 45 MB to 2.7 GB. Printed as the growth
// of the peak over idle and as a ratio to the bound of 100 MB.
#include "app/viewercore/PhotoDecode.h"
#include "bs2-sim/Portrait.h"
#include "core/Exception.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr double kBoundMb = 100;

// The process's peak resident memory (VmHWM) in MB.
double peakMb() {
  QFile status(u"/proc/self/status"_s);
  if (!status.open(QIODevice::ReadOnly))
    return 0;
  for (const QByteArray &line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:"))
      return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
  return 0;
}

// Starts the peak over from what is resident now.
void resetPeak() {
  QFile refs(u"/proc/self/clear_refs"_s);
  if (refs.open(QIODevice::WriteOnly))
    refs.write("5");
}

// A small JPEG whose frame header claims side x side pixels.
QByteArray claiming(int side, bool progressive) {
  QImage face(64, 64, QImage::Format_RGB32);
  face.fill(Qt::darkCyan);
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "JPEG");
  writer.setProgressiveScanWrite(progressive);
  writer.write(face);
  const qsizetype frame = jpeg.indexOf(QByteArray(progressive ? "\xFF\xC2" : "\xFF\xC0", 2));
  for (int at : {5, 7}) {
    jpeg[frame + at] = char(side >> 8);
    jpeg[frame + at + 1] = char(side & 0xff);
  }
  return jpeg;
}

void BM_HostilePhotoPeakMemory(benchmark::State &state) {
  const int side = static_cast<int>(state.range(0));
  const bool progressive = state.range(1) != 0;
  PhotoDecoder decoder;
  const QByteArray portrait = bs2sim::portraitPhotoJpeg(u"Person 3"_s);
  const QByteArray hostile = claiming(side, progressive);
  double growth = 0;
  bool refused = false;
  for (auto _ : state) {
    benchmark::DoNotOptimize(decoder.decode(portrait, {349, 466})); // warm: the idle figure
    resetPeak();
    const double idle = peakMb();
    try {
      benchmark::DoNotOptimize(decoder.decode(hostile, {349, 466}));
    } catch (const Exception &) {
      refused = true;
    }
    growth = peakMb() - idle;
  }
  state.counters["peak_growth_mb"] = growth;
  std::printf("hostile photo %s %dx%d: %s, peak +%.1f MB over idle, %.3f of the %.0f MB bound\n",
              progressive ? "progressive" : "baseline", side, side, refused ? "refused" : "decoded", growth,
              growth / kBoundMb, kBoundMb);
}
BENCHMARK(BM_HostilePhotoPeakMemory)
    ->Args({30000, 1})
    ->Args({30000, 0})
    ->Args({4000, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
