// Punch to screen: from the simulator sending a punch to the viewer's labels set and its photo
// painted, with the simulator's JPEG portraits (480x640, about 43 KB, as the server keeps them).
// Baselines over the same 200 punches: (a) a bare getUser round trip for the same user on the same
// simulator, (b) that round trip plus a bare QImage decode of the same photo bytes. Median and 99th
// percentile of each, after one round per user that is not counted; goal: punch to screen at most
// 1.15x of (b) at both. Run in the default window and in a lower one whose photo view is at most
// half the portrait, where the JPEG decoder reduces, both with the recent strip off
// ("viewer-recent-count" 0); and in the default window with the strip on (its default, 5 entries):
// goal at most 1.10x of the strip off, and the strip's own work (its entry and first paint with
// the new thumbnail, after the punch is on screen) at most 10 % of a punch.
#include "BenchSupport.h"

#include "app/main/Main.h"
#include "app/viewer/PhotoView.h"
#include "app/viewer/RecentStrip.h"
#include "bs2api/BS2_API_Socket_D12.h"
#include "bs2records/BS2_API_CustomTypes.h"
#include "settings/ProgramSettings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QLabel>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

constexpr int kPunches = 200;
constexpr int kUsers = 20;
constexpr double kGoal = 1.15;
constexpr int kDefaultWindow = 0, kHalfSizeView = 1, kStripOn = 2;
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

double micros(const QElapsedTimer &timer) { return static_cast<double>(timer.nsecsElapsed()) / 1000.0; }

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

void BM_PunchToScreenVsGetUser(benchmark::State &state) {
  BenchServer server(fixture());
  server.selectDevice(u"1"_s);
  TFMain window(BenchServer::quietSeams());
  window.show();
  if (!server.sim().waitFor([&] { return server.sim().startedFeeds() == 1; }, 10000)) {
    state.SkipWithError("the viewer did not open its channel");
    return;
  }
  const bool stripOn = state.range(0) == kStripOn;
  window.settings().setInteger(u"viewer-recent-count"_s, stripOn ? 5 : 0);
  if (stripOn)
    state.SetLabel("recent strip on (5)");
  if (state.range(0) == kHalfSizeView) {
    // A smaller photo view, at most half the portrait, where the decoder can reduce by half.
    window.Img_Photo->setMaximumSize(240, 320);
    state.SetLabel("photo view at most 240x320");
  }
  TDM_BS2API bare(nullptr);
  TResponse login;
  bare.Login(login, server.sim().apiUrl(), server.sim().adminLogin(), server.sim().adminPassword(),
             QString());

  // The simulator draws each photo at its first request: not part of any figure.
  for (int i = 1; i <= kUsers; ++i) {
    TUser user;
    TResponse response;
    bare.getUser(response, user, QString::number(i));
  }

  std::vector<double> punch, photoSet, getUser, getUserAndDecode, stripPaint;
  qsizetype photoBytes = 0;
  QSize sourceSize, decodedSize;
  // One punch to the screen, then the two baselines for the same user.
  const auto round = [&](int i, bool counted) {
    const QString userId = QString::number(i % kUsers + 1);
    const QByteArray event = server.sim().punchEventFor(userId, u"1"_s);

    QEventLoop shown;
    const QString expected = u"(Id. "_s + userId + u")"_s;
    const auto connection = QObject::connect(window.Img_Photo, &TPhotoView::bitmapChanged, &shown, [&] {
      if (window.L_viewer_name->text().endsWith(expected))
        shown.quit();
    });
    QTimer::singleShot(10000, &shown, [&] { shown.exit(1); });
    // From the moment the simulator's thread sends it (this thread's wait for that one is no part of
    // a punch).
    const std::chrono::steady_clock::time_point sent = server.sim().pushEvent(event);
    const int outcome = shown.exec();
    const double setMicros = microsSince(sent);
    // On the screen means painted: a photo still to be scaled costs its time here.
    window.Img_Photo->repaint();
    const double punchMicros = microsSince(sent);
    // The strip takes the punch after it is painted: its entry and first paint, thumbnail made.
    const std::chrono::steady_clock::time_point stripStart = std::chrono::steady_clock::now();
    if (stripOn) {
      QCoreApplication::sendPostedEvents(window.recentStrip());
      window.recentStrip()->repaint();
    }
    const double stripMicros = microsSince(stripStart);
    QObject::disconnect(connection);
    if (outcome != 0 || window.Img_Photo->bitmap().isNull()) {
      state.SkipWithError("a punch did not reach the screen with its photo");
      return false;
    }
    decodedSize = window.Img_Photo->bitmap().size();

    // The window repaints the rest now, before the baselines and the next punch are timed.
    QCoreApplication::processEvents();

    TUser user;
    TResponse response;
    QElapsedTimer roundTrip;
    roundTrip.start();
    bare.getUser(response, user, userId);
    const double roundTripMicros = micros(roundTrip);

    const QByteArray photo = QByteArray::fromBase64(user.Photo.toLatin1());
    photoBytes = photo.size();
    QElapsedTimer decode;
    decode.start();
    QImage decoded;
    decoded.loadFromData(photo);
    const double decodeMicros = micros(decode);
    if (decoded.isNull()) {
      state.SkipWithError("the baseline could not decode the photo");
      return false;
    }
    sourceSize = decoded.size();
    if (counted) {
      photoSet.push_back(setMicros);
      stripPaint.push_back(stripMicros);
      punch.push_back(punchMicros);
      getUser.push_back(roundTripMicros);
      getUserAndDecode.push_back(roundTripMicros + decodeMicros);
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
  const Figures p = figures(punch), set = figures(photoSet), a = figures(getUser),
                b = figures(getUserAndDecode);
  state.counters["punch_median_us"] = p.median;
  state.counters["punch_p99_us"] = p.p99;
  state.counters["photo_set_median_us"] = set.median;
  state.counters["photo_set_p99_us"] = set.p99;
  state.counters["getUser_median_us"] = a.median;
  state.counters["getUser_p99_us"] = a.p99;
  state.counters["getUser_decode_median_us"] = b.median;
  state.counters["getUser_decode_p99_us"] = b.p99;
  state.counters["ratio_median"] = p.median / b.median;
  state.counters["ratio_p99"] = p.p99 / b.p99;
  std::printf(
      "photo: %lld-byte JPEG %dx%d, decoded at %dx%d\n"
      "photo set         median %8.0f us  p99 %8.0f us   (labels and photo set, not yet painted)\n"
      "punch to screen   median %8.0f us  p99 %8.0f us\n"
      "(a) getUser       median %8.0f us  p99 %8.0f us   punch/(a) %.2fx  %.2fx\n"
      "(b) getUser+QImage median %7.0f us  p99 %8.0f us   punch/(b) %.2fx  %.2fx  (goal <= %.2fx: %s)\n",
      static_cast<long long>(photoBytes), sourceSize.width(), sourceSize.height(), decodedSize.width(),
      decodedSize.height(), set.median, set.p99, p.median, p.p99, a.median, a.p99, p.median / a.median,
      p.p99 / a.p99, b.median, b.p99, p.median / b.median, p.p99 / b.p99, kGoal,
      p.median <= kGoal * b.median && p.p99 <= kGoal * b.p99 ? "met" : "MISSED");
  if (state.range(0) == kDefaultWindow)
    g_stripOff = p;
  if (stripOn) {
    // Read on its own, as a share of the same punches: the run against the strip off is a
    // comparison of two runs on a machine that may be busy.
    const Figures strip = figures(stripPaint);
    state.counters["strip_paint_median_us"] = strip.median;
    std::printf(
        "strip paint       median %8.0f us  p99 %8.0f us   %.1f %% of punch to screen (goal <= 10 %%: %s)\n",
        strip.median, strip.p99, 100 * strip.median / p.median,
        strip.median <= 0.10 * p.median ? "met" : "MISSED");
  }
  if (stripOn && g_stripOff) {
    const double median = p.median / g_stripOff->median, p99 = p.p99 / g_stripOff->p99;
    state.counters["strip_ratio_median"] = median;
    state.counters["strip_ratio_p99"] = p99;
    std::printf("strip on / off     median %.2fx  p99 %.2fx   (goal <= %.2fx: %s)\n", median, p99, kStripGoal,
                median <= kStripGoal && p99 <= kStripGoal ? "met" : "MISSED");
  }
  window.close();
}
BENCHMARK(BM_PunchToScreenVsGetUser)
    ->Arg(kDefaultWindow)
    ->Arg(kHalfSizeView)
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
