// Two figures for the API client, both against servers on 127.0.0.1:
//  - getUser of a user with a 100 KB photo through TDM_BS2API, against the same request made with
//    bare libcurl on the same simulator; the closing line prints the ratio (goal <= 1.2). The
//    client's own share (parse and load, no transport) is shown on its own for comparison.
//  - messages per second that the event channel parses and hands to a callback doing nothing
//    (goal >= 20,000/s), fed by a local WebSocket server that sends as fast as it can.
#include "BS2_API_Socket_D12.h"
#include "Simulator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QWebSocket>
#include <QWebSocketServer>

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

using namespace Qt::StringLiterals;

namespace {

constexpr int kPhotoBytes = 100 * 1024;
const QString kUserId = u"100"_s;

// One simulator with one user whose photo is 100 KB, logged in once for the whole run.
struct PhotoServer {
  QTemporaryDir dir;
  std::unique_ptr<bs2sim::Simulator> sim;
  std::unique_ptr<TDM_BS2API> api;

  PhotoServer() {
    const QString fixture = dir.filePath(u"bench.json"_s);
    QFile file(fixture);
    if (!file.open(QIODevice::WriteOnly))
      throw std::runtime_error("cannot write the bench fixture");
    file.write(R"({"admin": {"login_id": "admin"}, "devices": [],
                   "users": [{"user_id": "100", "name": "Bench User", "photo_bytes": )" +
               QByteArray::number(kPhotoBytes) + "}]}");
    file.close();
    sim = std::make_unique<bs2sim::Simulator>(fixture);
    sim->start();
    api = std::make_unique<TDM_BS2API>(nullptr);
    TResponse response;
    api->Login(response, sim->apiUrl(), sim->adminLogin(), sim->adminPassword(), QString());
  }
  static PhotoServer &get() {
    static PhotoServer server;
    return server;
  }
};

size_t collect(char *data, size_t size, size_t count, void *target) {
  static_cast<std::string *>(target)->append(data, size * count);
  return size * count;
}

void BM_GetUserThroughClient(benchmark::State &state) {
  PhotoServer &server = PhotoServer::get();
  for (auto _ : state) {
    TResponse response;
    TUser user;
    server.api->getUser(response, user, kUserId);
    if (!response.ok || user.Photo.size() < kPhotoBytes) {
      state.SkipWithError("getUser did not return the photo");
      break;
    }
    benchmark::DoNotOptimize(user);
  }
}

void BM_GetUserBareCurl(benchmark::State &state) {
  PhotoServer &server = PhotoServer::get();
  const QByteArray url = (server.api->url + u"users/"_s + kUserId).toUtf8();
  const QByteArray session = "bs-session-id: " + server.api->bs_session_id.toUtf8();
  CURL *curl = curl_easy_init();
  curl_slist *headers = nullptr;
  headers = curl_slist_append(headers, "Accept: application/json, text/plain; q=0.9, text/html;q=0.8,");
  headers = curl_slist_append(headers, "Accept-Charset: utf-8, *;q=0.8");
  headers = curl_slist_append(headers, session.constData());
  std::string body;
  curl_easy_setopt(curl, CURLOPT_URL, url.constData());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  for (auto _ : state) {
    body.clear();
    long status = 0;
    if (curl_easy_perform(curl) != CURLE_OK ||
        (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status), status != 200) ||
        body.size() < std::size_t(kPhotoBytes)) {
      state.SkipWithError("bare request failed");
      break;
    }
    benchmark::DoNotOptimize(body);
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
}

// The client's own share of getUser: the reply parsed and loaded into a TUser, no transport.
void BM_GetUserDecodeOnly(benchmark::State &state) {
  PhotoServer &server = PhotoServer::get();
  const QByteArray body = server.api->Get(server.api->url + u"users/"_s + kUserId).toUtf8();
  for (auto _ : state) {
    const json::Value reply = json::Value::parse(QByteArrayView(body));
    TUser user;
    user.Load(*reply.member("User"), true);
    benchmark::DoNotOptimize(user);
  }
  state.SetBytesProcessed(state.iterations() * body.size());
}

// A WebSocket server on its own thread that sends a batch of text messages on request.
class Blaster : public QObject {
public:
  Blaster() : m_server(new QWebSocketServer(u"bench"_s, QWebSocketServer::NonSecureMode, this)) {
    connect(m_server, &QWebSocketServer::newConnection, this, [this] {
      while (QWebSocket *socket = m_server->nextPendingConnection())
        m_client = socket;
    });
  }
  quint16 listen() {
    m_server->listen(QHostAddress::LocalHost, 0);
    return m_server->serverPort();
  }
  void blast(int count, const QString &message) {
    if (!m_client)
      return;
    for (int i = 0; i < count; ++i)
      m_client->sendTextMessage(message);
    m_client->flush();
  }

private:
  QWebSocketServer *m_server;
  QWebSocket *m_client = nullptr;
};

void BM_EventChannelDelivery(benchmark::State &state) {
  constexpr int kBatch = 5000;
  PhotoServer &server = PhotoServer::get(); // events/start goes to the simulator's REST API
  QThread thread;
  auto *blaster = new Blaster;
  const quint16 port = blaster->listen();
  blaster->moveToThread(&thread);
  thread.start();

  std::atomic<long> delivered{0};
  TDM_BS2API channel(nullptr);
  channel.url = server.api->url;
  channel.bs_session_id = server.api->bs_session_id;
  channel.EventsActivate(false, u"127.0.0.1"_s, QString::number(port),
                         [&](const std::optional<json::Value> &jv) {
                           benchmark::DoNotOptimize(jv);
                           delivered.fetch_add(1, std::memory_order_relaxed);
                         });
  const QString event =
      QString::fromUtf8(bs2sim::punchEvent(u"2"_s, u"541530001"_s, 4867, u"Anna Puig"_s, u"Main Entrance"_s));
  QElapsedTimer guard;
  guard.start();
  for (auto _ : state) {
    const long target = delivered + kBatch;
    QMetaObject::invokeMethod(blaster, [blaster, event] { blaster->blast(kBatch, event); });
    while (delivered < target && guard.elapsed() < 60000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (delivered < target) {
      state.SkipWithError("messages stopped arriving");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  state.counters["bytes_per_message"] = double(event.toUtf8().size());

  channel.ipeWebSocketClientDisconnected(nullptr, 0, QString());
  QMetaObject::invokeMethod(
      blaster, [blaster] { delete blaster; }, Qt::BlockingQueuedConnection);
  thread.quit();
  thread.wait();
}

// Keeps each run's time per iteration so that main can print the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &run : runs) {
      // With repetitions, the median stands for the run.
      const bool counts = run.run_type == Run::RT_Iteration || run.aggregate_name == "median";
      if (counts && !run.error_occurred)
        times[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

} // namespace

BENCHMARK(BM_GetUserBareCurl)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_GetUserThroughClient)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_GetUserDecodeOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EventChannelDelivery)->Unit(benchmark::kMillisecond)->MinTime(1.0);

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto client = reporter.times.find("BM_GetUserThroughClient");
  const auto bare = reporter.times.find("BM_GetUserBareCurl");
  if (client != reporter.times.end() && bare != reporter.times.end() && bare->second > 0)
    std::printf("getUser ratio TDM_BS2API / bare libcurl: %.3f (goal <= 1.2)\n",
                client->second / bare->second);
  benchmark::Shutdown();
  return 0;
}
