// Punch to screen: from the simulator sending a punch to the viewer's labels and photo being set,
// against a bare getUser round trip for the same user on the same simulator. 200 punches, 100 KB
// photos; median and 99th percentile of each, and their ratios (goal: at most 1.3).
#include "BenchSupport.h"

#include "app/main/Main.h"
#include "app/viewer/PhotoView.h"
#include "bs2api/BS2_API_Socket_D12.h"
#include "bs2records/BS2_API_CustomTypes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kPunches = 200;
constexpr int kUsers = 20;
constexpr int kPhotoBytes = 100 * 1024;

QByteArray fixture() {
  QByteArray users;
  for (int i = 1; i <= kUsers; ++i) {
    if (i > 1)
      users += ',';
    users += R"({"user_id": ")" + QByteArray::number(i) + R"(", "name": "Person )" + QByteArray::number(i) +
             R"(", "user_group_id": {"id": "1002", "name": "Staff"}, "photo_bytes": )" +
             QByteArray::number(kPhotoBytes) + '}';
  }
  return R"({"admin": {"login_id": "admin", "password": "bench"}, "users": [)" + users +
         R"(], "devices": [{"id": "1", "name": "Door", "status": "1", "device_type_id": {"id": "1", "name": "T"}}]})";
}

double micros(const QElapsedTimer &timer) { return static_cast<double>(timer.nsecsElapsed()) / 1000.0; }

void BM_PunchToScreenVsGetUser(benchmark::State &state) {
  BenchServer server(fixture());
  server.selectDevice(u"1"_s);
  TFMain window(BenchServer::quietSeams());
  window.show();
  if (!server.sim().waitFor([&] { return server.sim().startedFeeds() == 1; }, 10000)) {
    state.SkipWithError("the viewer did not open its channel");
    return;
  }
  TDM_BS2API bare(nullptr);
  TResponse login;
  bare.Login(login, server.sim().apiUrl(), server.sim().adminLogin(), server.sim().adminPassword(),
             QString());

  std::vector<double> punch, getUser;
  for (auto _ : state) {
    for (int i = 0; i < kPunches; ++i) {
      const QString userId = QString::number(i % kUsers + 1);
      const QByteArray event = server.sim().punchEventFor(userId, u"1"_s);

      QEventLoop shown;
      const QString expected = u"(Id. "_s + userId + u")"_s;
      const auto connection = QObject::connect(window.Img_Photo, &TPhotoView::bitmapChanged, &shown, [&] {
        if (window.L_viewer_name->text().endsWith(expected))
          shown.quit();
      });
      QTimer::singleShot(10000, &shown, [&] { shown.exit(1); });
      QElapsedTimer toScreen;
      toScreen.start();
      server.sim().pushEvent(event);
      const int outcome = shown.exec();
      punch.push_back(micros(toScreen));
      QObject::disconnect(connection);
      if (outcome != 0) {
        state.SkipWithError("a punch did not reach the screen");
        return;
      }

      // The window repaints now, before the baseline and the next punch are timed.
      QCoreApplication::processEvents();

      TUser user;
      TResponse response;
      QElapsedTimer roundTrip;
      roundTrip.start();
      bare.getUser(response, user, userId);
      getUser.push_back(micros(roundTrip));
      benchmark::DoNotOptimize(user.Photo.size());
    }
  }
  const double punchMedian = percentile(punch, 0.5), punchP99 = percentile(punch, 0.99);
  const double getUserMedian = percentile(getUser, 0.5), getUserP99 = percentile(getUser, 0.99);
  state.counters["punch_median_us"] = punchMedian;
  state.counters["punch_p99_us"] = punchP99;
  state.counters["getUser_median_us"] = getUserMedian;
  state.counters["getUser_p99_us"] = getUserP99;
  state.counters["ratio_median"] = punchMedian / getUserMedian;
  state.counters["ratio_p99"] = punchP99 / getUserP99;
  window.close();
}
BENCHMARK(BM_PunchToScreenVsGetUser)->Iterations(1)->Unit(benchmark::kMillisecond);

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
      QElapsedTimer timer;
      timer.start();
      server.sim().pushEvent(event);
      const int outcome = delivered.exec();
      delivery.push_back(micros(timer));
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
