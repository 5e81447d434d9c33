// Recovery: from the server coming back after a 10 s outage (a restart: every connection cut, every
// session ended) to the first punch on the viewer, with no click. The viewer retries on its back-off
// steps, so the baseline is the step pending when the server comes back (read from the link's driver
// at that moment, its jitter included) plus 1 s for the opening and the punch; goal: at most that.
#include "BenchSupport.h"

#include "app/main/Main.h"
#include "app/main/MainProbe.h"
#include "app/viewer/LinkController.h"
#include "app/viewercore/LinkSupervisor.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QTest>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr int kOutageMs = 10000;
constexpr double kSlackMs = 1000.0;

QByteArray fixture() {
  return R"({"admin": {"login_id": "admin", "password": "bench"}, "users": [{"user_id": "1", "name": "Person 1",)"
         R"( "user_group_id": {"id": "1002", "name": "Staff"}}], "devices": [{"id": "1", "name": "Door",)"
         R"( "status": "1", "device_type_id": {"id": "1", "name": "T"}}]})";
}

// The back-off step the viewer waits in (or, while an attempt runs, the one it falls back to).
double pendingStepMs(const viewercore::LinkStatus &status) {
  using viewercore::LinkState;
  if (status.state == LinkState::Reconnecting && status.nextTry)
    return static_cast<double>(status.since.msecsTo(*status.nextTry));
  return static_cast<double>(viewercore::LinkSupervisor::baseDelay(status.attempt + 1).count()) *
         (1.0 + viewercore::LinkSupervisor::jitter);
}

void BM_ServerBackToFirstPunch(benchmark::State &state) {
  BenchServer server(fixture());
  server.selectDevice(u"1"_s);
  bs2sim::Simulator &sim = server.sim();
  std::vector<double> recovery, goals;
  for (auto _ : state) {
    // A fresh window each round: a link that held less than a minute would go on with the last
    // round's back-off.
    TFMain window(BenchServer::quietSeams());
    const MainProbe probe(window);
    window.show();
    if (!sim.waitFor([&] { return sim.startedFeeds() == 1; }, 10000) || !probe.linkController()) {
      state.SkipWithError("the viewer did not open its channel with its recovery on");
      return;
    }
    sim.restart(600000); // down until brought back below
    QTest::qWait(kOutageMs);
    const double step = pendingStepMs(probe.linkController()->driver().status());
    const int shown = probe.messagesHandled();
    QElapsedTimer timer;
    timer.start();
    sim.refuseConnections(0); // back on the same port
    if (!sim.waitFor([&] { return sim.startedFeeds() == 1; }, 60000)) {
      state.SkipWithError("the viewer did not reconnect");
      return;
    }
    sim.pushEvent(sim.punchEventFor(u"1"_s, u"1"_s));
    if (!QTest::qWaitFor([&] { return probe.messagesHandled() > shown; }, 10000) ||
        !window.L_viewer_name->text().startsWith(u"Person 1"_s)) {
      state.SkipWithError("the punch did not show");
      return;
    }
    recovery.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    goals.push_back(step + kSlackMs);
    window.close();
  }
  double worst = 0;
  for (size_t i = 0; i < recovery.size(); ++i) {
    const double ratio = recovery[i] / goals[i];
    worst = std::max(worst, ratio);
    std::printf(
        "outage %d ms: server back to first punch %7.0f ms; goal pending step %7.0f ms + 1 s = %7.0f ms;"
        " ratio %.2f\n",
        kOutageMs, recovery[i], goals[i] - kSlackMs, goals[i], ratio);
  }
  std::printf("worst ratio to the goal %.2f (goal <= 1.00: %s)\n", worst, worst <= 1.0 ? "met" : "MISSED");
  state.counters["recovery_median_ms"] = percentile(recovery, 0.5);
  state.counters["worst_ratio"] = worst;
}
BENCHMARK(BM_ServerBackToFirstPunch)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
