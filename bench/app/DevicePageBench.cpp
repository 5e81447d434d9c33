// Device page at 100, 2,000 and 10,000 devices: a rebuild (Refresh: the list query, the rows brought
// to it and laid out) per device, and the largest stall of the window's event loop meanwhile
// (StallProbe). Goals: the per-device cost at 10,000 at most 1.3x the one at 100, and no stall over
// 50 ms. The first build (every row made) is measured the same way and shown beside it. One line per
// size:
//   device-page 10000 per-device-ms 0.12 max-stall-ms 31
#include "BenchSupport.h"
#include "StallProbe.h"

#include "app/main/Main.h"
#include "app/main/MainProbe.h"
#include "settings/SettingsNames.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFrame>
#include <QScrollArea>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>

using namespace Qt::StringLiterals;

namespace {

constexpr int kRebuilds = 5;
constexpr double kLinearGoal = 1.3, kStallGoalMs = 50;
constexpr int kSmallest = 100;

QByteArray fixture(int devices) {
  QByteArray list;
  for (int i = 1; i <= devices; ++i) {
    if (i > 1)
      list += ',';
    list += R"({"id": ")" + QByteArray::number(540000000 + i) + R"(", "name": "Reader )" +
            QByteArray::number(i) + R"(", "status": ")" + (i % 10 == 0 ? "0" : "1") +
            R"(", "device_type_id": {"id": "10", "name": "BioStation 2"}})";
  }
  return R"({"admin": {"login_id": "admin", "password": "bench"}, "users": [], "devices": [)" + list + "]}";
}

struct Pass {
  double ms;
  double stallMs;
};

// One list from the server to the last row laid out, with the window's stalls meanwhile.
Pass timedPass(TFMain &window, bool first) {
  const MainProbe windowProbe(window);
  StallProbe probe;
  QElapsedTimer clock;
  clock.start();
  if (first)
    window.VisualitzaAplicacio();
  else
    window.btnRefreshClick();
  while (windowProbe.devicesLoading())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  QCoreApplication::processEvents(); // layout and paint of the rows on screen
  const double ms = double(clock.nsecsElapsed()) / 1e6;
  return {ms, probe.finish()};
}

std::map<int, double> g_perDevice; // per size, for the linearity ratio

void BM_DevicePage(benchmark::State &state) {
  const int devices = int(state.range(0));
  BenchServer server(fixture(devices));
  for (int i = 1; i <= devices; i += 3)
    server.selectDevice(QString::number(540000000 + i));
  TFMain window(BenchServer::quietSeams());
  window.show();
  const MainProbe probe(window);
  while (!probe.isStarted())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  QCoreApplication::processEvents();

  const Pass first = timedPass(window, true);
  std::vector<double> times;
  double stall = 0;
  for (auto _ : state) {
    for (int i = 0; i < kRebuilds; ++i) {
      const Pass pass = timedPass(window, false);
      times.push_back(pass.ms);
      stall = std::max(stall, pass.stallMs);
    }
  }
  qsizetype rows = 0;
  for (const QFrame *row : window.SB_Devices->widget()->findChildren<QFrame *>())
    rows += row->objectName().startsWith(SettingsNames::DevicePrefix);
  if (rows != devices) {
    state.SkipWithError("the page does not show every device");
    return;
  }
  const double perDevice = percentile(times, 0.5) / devices;
  g_perDevice[devices] = perDevice;
  state.counters["rows"] = double(rows);
  state.counters["rebuild_ms"] = percentile(times, 0.5);
  state.counters["first_build_ms"] = first.ms;
  state.counters["first_build_stall_ms"] = first.stallMs;
  state.counters["max_stall_ms"] = stall;
  std::printf("first build %d: %.1f ms (%.4f per device), max stall %.1f ms\n", devices, first.ms,
              first.ms / devices, first.stallMs);
  if (devices != kSmallest && g_perDevice.count(kSmallest))
    std::printf("per device at %d / at %d: %.2f (goal <= %.2f), stall goal <= %.0f ms: %s\n", devices,
                kSmallest, perDevice / g_perDevice[kSmallest], kLinearGoal, kStallGoalMs,
                perDevice <= kLinearGoal * g_perDevice[kSmallest] && stall <= kStallGoalMs ? "met"
                                                                                           : "MISSED");
  std::printf("device-page %d per-device-ms %.4f max-stall-ms %.0f\n", devices, perDevice, stall);
  std::fflush(stdout);
  window.close();
}
BENCHMARK(BM_DevicePage)->Arg(kSmallest)->Arg(2000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
