// Entry point of the benchmarks that drive the real window: a QApplication on the offscreen
// platform unless another is asked for. Its one screen is 1920x1200, as the Xvfb screen the README
// names, so that a window of 1920x1080 fits it (Qt's offscreen screen is 800x800 otherwise).
#include "app/main/MemoryPolicy.h"

#include <QApplication>
#include <QTemporaryFile>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

int main(int argc, char **argv) {
  startup::returnLargeBlocksToTheSystem(); // the window's allocations behave as in the program
  const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM", u"offscreen"_s);
  QTemporaryFile screens;
  if (platform == u"offscreen"_s && screens.open()) {
    screens.write(R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": 1920, "height": 1200,)"
                  R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    screens.flush();
    qputenv("QT_QPA_PLATFORM", (u"offscreen:configfile="_s + screens.fileName()).toUtf8());
  } else {
    qputenv("QT_QPA_PLATFORM", platform.toUtf8());
  }
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
