// The window against a slow or stuck server: the largest stall of its event loop (a probe posting
// a no-op every 10 ms) while (a) each getUser is answered after 3 s and 10 punches arrive within
// 1 s, (b) the server accepts and never answers one punch's getUser, (c) the login test meets that
// server; and how long closing takes with the call still stuck. Goal: every stall at most 50 ms,
// closing within 1 s. Start-up against that server is in StartupBench.
#include "BenchSupport.h"
#include "StallProbe.h"

#include "app/config/AppConfig.h"
#include "app/config/AppConfigProbe.h"
#include "app/main/Main.h"
#include "app/main/MainProbe.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

constexpr double kStallGoalMs = 50;
constexpr double kCloseGoalMs = 1000;
constexpr int kSlowReplyMs = 3000;
constexpr int kNeverMs = 10 * 60 * 1000; // accepts, and never answers within the client's time-out
constexpr int kUsers = 10;

QByteArray fixture() {
  QByteArray users;
  for (int i = 1; i <= kUsers; ++i) {
    if (i > 1)
      users += ',';
    users += R"({"user_id": ")" + QByteArray::number(i) + R"(", "name": "Person )" + QByteArray::number(i) +
             R"(", "user_group_id": {"id": "1002", "name": "Staff"}, "photo_bytes": 100000})";
  }
  return R"({"admin": {"login_id": "admin", "password": "bench"}, "users": [)" + users +
         R"(], "devices": [{"id": "1", "name": "Door", "status": "1", "device_type_id": {"id": "1", "name": "T"}}]})";
}

// Runs the window's event loop (sleeping while it has nothing to do) until done() or the limit.
bool runUntil(const std::function<bool()> &done, int limitMs) {
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done())
      loop.quit();
  });
  poll.start(5);
  QTimer::singleShot(limitMs, &loop, [&] { loop.exit(1); });
  return done() || loop.exec() == 0;
}

void runFor(int ms) {
  runUntil([] { return false; }, ms);
}

// A started window listening on its viewer, or nullptr after reporting the error.
std::unique_ptr<TFMain> startedViewer(BenchServer &server, benchmark::State &state) {
  auto window = std::make_unique<TFMain>(BenchServer::quietSeams());
  window->show();
  if (!runUntil([&] { return MainProbe(*window).isStarted() && server.sim().startedFeeds() == 1; }, 15000)) {
    state.SkipWithError("the viewer did not open its channel");
    return nullptr;
  }
  return window;
}

void report(benchmark::State &state, const char *scenario, double stallMs) {
  state.counters["stall_ms"] = stallMs;
  state.counters["stall_vs_goal"] = stallMs / kStallGoalMs;
  std::printf("%s: largest stall %.1f ms against the goal of %.0f ms (ratio %.2f)\n", scenario, stallMs,
              kStallGoalMs, stallMs / kStallGoalMs);
}

double closeMs(benchmark::State &state, const char *scenario, TFMain &window) {
  QElapsedTimer clock;
  clock.start();
  window.close();
  const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  state.counters["close_ms"] = ms;
  state.counters["close_vs_goal"] = ms / kCloseGoalMs;
  std::printf("%s: closing took %.1f ms against the goal of %.0f ms (ratio %.2f)\n", scenario, ms,
              kCloseGoalMs, ms / kCloseGoalMs);
  return ms;
}

void BM_SlowGetUserBurst(benchmark::State &state) {
  for (auto _ : state) {
    BenchServer server(fixture());
    server.selectDevice(u"1"_s);
    auto window = startedViewer(server, state);
    if (!window)
      return;
    int frames = 0;
    const MainProbe frameProbe(*window);
    QObject::connect(&frameProbe, &MainProbe::frameShown, window.get(), [&] { ++frames; });
    server.sim().setReplyDelay(kSlowReplyMs);
    StallProbe probe;
    // The punches come from another thread, so pushing them costs the window nothing.
    std::thread pusher([&] {
      for (int i = 1; i <= kUsers; ++i) {
        server.sim().pushEvent(server.sim().punchEventFor(QString::number(i), u"1"_s));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
    const bool all = runUntil([&] { return frames == kUsers; }, kUsers * kSlowReplyMs + 20000);
    pusher.join();
    report(state, "(a) getUser after 3 s, 10 punches within 1 s", probe.finish());
    state.counters["frames"] = frames;
    if (!all)
      state.SkipWithError("not every punch reached the screen");
    server.sim().setReplyDelay(0);
    window->close();
  }
}
BENCHMARK(BM_SlowGetUserBurst)->Iterations(1)->Unit(benchmark::kSecond);

void BM_StuckGetUser(benchmark::State &state) {
  for (auto _ : state) {
    BenchServer server(fixture());
    server.selectDevice(u"1"_s);
    auto window = startedViewer(server, state);
    if (!window)
      return;
    server.sim().setReplyDelay(kNeverMs);
    StallProbe probe;
    server.sim().pushEvent(server.sim().punchEventFor(u"1"_s, u"1"_s));
    runFor(5000); // the getUser hangs all this time
    report(state, "(b) a server that never answers, one punch", probe.finish());
    closeMs(state, "(b) closing with the getUser stuck", *window);
  }
}
BENCHMARK(BM_StuckGetUser)->Iterations(1)->Unit(benchmark::kSecond);

void BM_StuckLoginTest(benchmark::State &state) {
  for (auto _ : state) {
    BenchServer server(fixture());
    auto window = startedViewer(server, state);
    if (!window)
      return;
    window->imgConfigClick();
    window->FAppConfig->E_bs2_password->setText(server.sim().adminPassword());
    server.sim().setReplyDelay(kNeverMs);
    StallProbe probe;
    window->FAppConfig->btn_try_api_loginClick();
    runFor(5000);
    report(state, "(c) the login test against a server that never answers", probe.finish());
    if (!AppConfigProbe(*window->FAppConfig).loginTestRunning())
      state.SkipWithError("the login test was not stuck");
    closeMs(state, "(c) closing with the login test stuck", *window);
  }
}
BENCHMARK(BM_StuckLoginTest)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
