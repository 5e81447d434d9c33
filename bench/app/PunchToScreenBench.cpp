// Punch to screen against the physical limit: from the simulator sending a punch to the viewer's
// labels and photo painted and handed to the window system (QGuiApplication::sync: on X, the server
// has taken the pixels), with the simulator's JPEG portraits (480x640, about 43 KB, as the server
// keeps them). Baseline, in turns with the punches: the physical limit of the same user, a bare
// libcurl GET of it plus a bare TurboJPEG decode of the same photo bytes at their own size
// (PhysicalLimit.h). Median and 99th percentile of each over 400 punches, after one round per user
// that is not counted; goal: punch/physical at most 1.15 at both, in the default window and at
// 1920x1080, both with the recent strip off ("viewer-recent-count" 0); and in the default window
// with the strip on (its default, 5 entries): goal at most 1.10x of the strip off, and the strip's
// own work (its entry and first paint with the new thumbnail, after the punch is on screen) at most
// 10 % of a punch. Each run prints one line:
//   punch/physical 623x586 p50 1.08 p99 1.12
// Offscreen by default; on a real X server:
//   xvfb-run -a -s "-screen 0 1920x1200x24" env QT_QPA_PLATFORM=xcb build/bench/app/PunchToScreenBench
#include "BenchSupport.h"
#include "PhysicalLimit.h"

#include "app/main/Main.h"
#include "app/main/MainProbe.h"
#include "app/viewer/PhotoView.h"
#include "app/viewer/RecentStrip.h"
#include "bs2api/BS2_API_Socket_D12.h"
#include "settings/APIRegistry.h"
#include "settings/AppIdentity.h"
#include "settings/ProgramSettings.h"
#include "settings/SettingsNames.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

constexpr int kPunches = 400;
constexpr int kUsers = 20;
constexpr double kGoal = 1.15;
constexpr int kDefaultWindow = 0, kFullHd = 1, kStripOn = 2;
constexpr double kStripGoal = 1.10;

QByteArray fixture() {
  QByteArray users;
  for (int i = 1; i <= kUsers; ++i) {
    if (i > 1)
      users += ',';
    users += R"({"user_id": ")" + QByteArray::number(i) + R"(", "name": "Person )" + QByteArray::number(i) +
             R"(", "user_group_id": {"id": "1002", "name": "Staff"}})";
  }
  return R"({"admin": {"login_id": "admin", "password": "bench"}, "users": [)" + users +
         R"(], "devices": [{"id": "1", "name": "Door", "status": "1", "device_type_id": {"id": "1", "name": "T"}}]})";
}

double microsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

struct Figures {
  double median, p99;
};

Figures figures(const std::vector<double> &samples) {
  return {percentile(samples, 0.5), percentile(samples, 0.99)};
}

// The default window's figures with the strip off, which the run with it on is read against.
std::optional<Figures> g_stripOff;

void BM_PunchToScreenVsPhysicalLimit(benchmark::State &state) {
  BenchServer server(fixture());
  server.selectDevice(u"1"_s);
  if (state.range(0) == kFullHd) {
    // The window opens at its stored size.
    TAPIRegistry store(AppIdentity().AppSettingsFolder, true);
    store.WriteInteger(SettingsNames::Width, 1920);
    store.WriteInteger(SettingsNames::Height, 1080);
  }
  TFMain window(BenchServer::quietSeams());
  const MainProbe probe(window);
  window.show();
  if (!server.sim().waitFor([&] { return probe.isStarted() && server.sim().startedFeeds() == 1; }, 10000)) {
    state.SkipWithError("the viewer did not open its channel");
    return;
  }
  const bool stripOn = state.range(0) == kStripOn;
  probe.settings().setInteger(u"viewer-recent-count"_s, stripOn ? 5 : 0);
  auto *strip = window.findChild<RecentStrip *>(u"RecentStrip"_s);
  if (stripOn)
    state.SetLabel("recent strip on (5)");
  TDM_BS2API login(nullptr);
  TResponse response;
  login.Login(response, server.sim().apiUrl(), server.sim().adminLogin(), server.sim().adminPassword(),
              QString());
  PhysicalLimit physical(login.url, login.bs_session_id);

  // The simulator draws each photo at its first request: not part of any figure. The photo bytes
  // the bare decode takes are the ones the server sends.
  std::map<QString, QByteArray> photos;
  for (int i = 1; i <= kUsers; ++i) {
    const QString id = QString::number(i);
    if (!physical.getUser(id) || (photos[id] = PhysicalLimit::photoOf(physical.body())).isEmpty()) {
      state.SkipWithError("the bare GET found no photo");
      return;
    }
  }

  std::vector<double> punch, frameSet, get, decode, limit, stripPaint;
  QSize drawnSize, decodedSize;
  const auto round = [&](int i, bool counted) {
    const QString userId = QString::number(i % kUsers + 1);
    const QByteArray event = server.sim().punchEventFor(userId, u"1"_s);

    QEventLoop shown;
    const QString expected = u"(Id. "_s + userId + u")"_s;
    double setMicros = 0;
    std::chrono::steady_clock::time_point sent;
    const auto connection = QObject::connect(&probe, &MainProbe::frameShown, &shown, [&] {
      if (window.L_viewer_name->text().endsWith(expected)) {
        setMicros = microsSince(sent);
        shown.quit();
      }
    });
    QTimer::singleShot(10000, &shown, [&] { shown.exit(1); });
    // From the moment the simulator's thread sends it (this thread's wait for that one is no part of
    // a punch).
    sent = server.sim().pushEvent(event);
    const int outcome = shown.exec();
    // On the screen: laid out and painted as the event loop's next turn would, flushed, and the
    // window system has it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    QGuiApplication::sync();
    const double punchMicros = microsSince(sent);
    // The strip takes the punch after it is painted: its entry and first paint, thumbnail made.
    const std::chrono::steady_clock::time_point stripStart = std::chrono::steady_clock::now();
    if (stripOn) {
      QCoreApplication::sendPostedEvents(strip);
      strip->repaint();
    }
    const double stripMicros = microsSince(stripStart);
    QObject::disconnect(connection);
    if (outcome != 0 || window.Img_Photo->bitmap().isNull()) {
      state.SkipWithError("a punch did not reach the screen with its photo");
      return false;
    }
    drawnSize = window.Img_Photo->drawnSize();
    decodedSize = window.Img_Photo->bitmap().size();

    const auto t0 = std::chrono::steady_clock::now();
    const bool got = physical.getUser(userId);
    const double getMicros = microsSince(t0);
    const auto t1 = std::chrono::steady_clock::now();
    const bool decoded = physical.decode(photos[userId]);
    const double decodeMicros = microsSince(t1);
    if (!got || !decoded) {
      state.SkipWithError("the physical limit's GET or decode failed");
      return false;
    }
    if (counted) {
      stripPaint.push_back(stripMicros);
      frameSet.push_back(setMicros);
      punch.push_back(punchMicros);
      get.push_back(getMicros);
      decode.push_back(decodeMicros);
      limit.push_back(getMicros + decodeMicros);
    }
    return true;
  };
  for (auto _ : state) {
    // The first rounds meet what happens once (the first paint of each name, the first use of each
    // decoder and of the allocator's pages, the window's first raise), and so do the baselines':
    // one round per user first, not counted. An operator's program is long past them.
    for (int i = 0; i < kUsers; ++i)
      if (!round(i, false))
        return;
    for (int i = 0; i < kPunches; ++i)
      if (!round(i, true))
        return;
  }
  const Figures p = figures(punch), set = figures(frameSet), g = figures(get), d = figures(decode),
                l = figures(limit);
  const double ratioMedian = p.median / l.median, ratioP99 = p.p99 / l.p99;
  state.counters["punch_median_us"] = p.median;
  state.counters["punch_p99_us"] = p.p99;
  state.counters["physical_median_us"] = l.median;
  state.counters["physical_p99_us"] = l.p99;
  state.counters["ratio_median"] = ratioMedian;
  state.counters["ratio_p99"] = ratioP99;
  const QSize size = window.size();
  std::printf("window %dx%d (%s), photo %dx%d drawn at %dx%d\n"
              "frame set           median %7.0f us  p99 %7.0f us   (labels and photo set, not painted)\n"
              "punch to screen     median %7.0f us  p99 %7.0f us\n"
              "  bare GET          median %7.0f us  p99 %7.0f us\n"
              "  bare decode       median %7.0f us  p99 %7.0f us   (%dx%d)\n"
              "physical limit      median %7.0f us  p99 %7.0f us   (goal: punch <= %.2fx: %s)\n",
              size.width(), size.height(), qUtf8Printable(QGuiApplication::platformName()),
              decodedSize.width(), decodedSize.height(), drawnSize.width(), drawnSize.height(), set.median,
              set.p99, p.median, p.p99, g.median, g.p99, d.median, d.p99, physical.decodedSize().width(),
              physical.decodedSize().height(), l.median, l.p99, kGoal,
              ratioMedian <= kGoal && ratioP99 <= kGoal ? "met" : "MISSED");
  std::printf("punch/physical %dx%d p50 %.2f p99 %.2f\n", size.width(), size.height(), ratioMedian, ratioP99);
  if (state.range(0) == kDefaultWindow)
    g_stripOff = p;
  if (stripOn) {
    // Read on its own, as a share of the same punches: the run against the strip off is a
    // comparison of two runs on a machine that may be busy.
    const Figures strip = figures(stripPaint);
    state.counters["strip_paint_median_us"] = strip.median;
    std::printf("strip paint         median %7.0f us  p99 %7.0f us   %.1f %% of punch to screen (goal <= 10 "
                "%%: %s)\n",
                strip.median, strip.p99, 100 * strip.median / p.median,
                strip.median <= 0.10 * p.median ? "met" : "MISSED");
  }
  if (stripOn && g_stripOff) {
    const double median = p.median / g_stripOff->median, p99 = p.p99 / g_stripOff->p99;
    state.counters["strip_ratio_median"] = median;
    state.counters["strip_ratio_p99"] = p99;
    std::printf("strip on / off      median %.2fx  p99 %.2fx   (goal <= %.2fx: %s)\n", median, p99,
                kStripGoal, median <= kStripGoal && p99 <= kStripGoal ? "met" : "MISSED");
  }
  std::fflush(stdout);
  window.close();
}
BENCHMARK(BM_PunchToScreenVsPhysicalLimit)
    ->Arg(kDefaultWindow)
    ->Arg(kFullHd)
    ->Arg(kStripOn)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// For reading the figures above: the event channel alone, from the simulator sending a punch to a
// callback that does nothing (no filter, no user, no photo).
void BM_ChannelDeliveryOnly(benchmark::State &state) {
  BenchServer server(fixture());
  TDM_BS2API client(nullptr);
  TResponse login;
  client.Login(login, server.sim().apiUrl(), server.sim().adminLogin(), server.sim().adminPassword(),
               QString());
  QEventLoop *waiting = nullptr;
  client.EventsActivate(false, u"127.0.0.1"_s, QString::number(server.sim().port()),
                        [&](const std::optional<json::Value> &) {
                          if (waiting)
                            waiting->quit();
                        });
  if (!server.sim().waitFor([&] { return server.sim().startedFeeds() == 1; }, 10000)) {
    state.SkipWithError("the channel did not open");
    return;
  }
  std::vector<double> delivery;
  for (auto _ : state) {
    for (int i = 0; i < kPunches; ++i) {
      const QByteArray event = server.sim().punchEventFor(QString::number(i % kUsers + 1), u"1"_s);
      QEventLoop delivered;
      waiting = &delivered;
      QTimer::singleShot(10000, &delivered, [&] { delivered.exit(1); });
      const std::chrono::steady_clock::time_point sent = server.sim().pushEvent(event);
      const int outcome = delivered.exec();
      delivery.push_back(microsSince(sent));
      waiting = nullptr;
      if (outcome != 0) {
        state.SkipWithError("a punch was not delivered");
        return;
      }
    }
  }
  state.counters["delivery_median_us"] = percentile(delivery, 0.5);
  state.counters["delivery_p99_us"] = percentile(delivery, 0.99);
}
BENCHMARK(BM_ChannelDeliveryOnly)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
