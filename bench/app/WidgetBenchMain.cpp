// Entry point of the benchmarks that drive the real window: a QApplication on the offscreen
// platform unless another is asked for.
#include <QApplication>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", qEnvironmentVariable("QT_QPA_PLATFORM", u"offscreen"_s).toUtf8());
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
