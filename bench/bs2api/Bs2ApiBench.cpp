// Two figures for the API client, both against servers on 127.0.0.1:
//  - getUser of a user with a 100 KB photo through TDM_BS2API, against the same request made with
//    bare libcurl on the same simulator, alternating; the "ratio" counter is client / bare (goal
//    <= 1.2), with the photo loaded as the Photo text (the default) and as the reply's bytes (what
//    the program's punch path asks for). The client's own share (parse and load, no transport) is
//    shown on its own.
//  - messages per second that the event channel parses and hands to a callback doing nothing
//    (goal >= 20,000/s), fed by a local WebSocket server that sends as fast as it can.
#include "bs2-sim/Simulator.h"
#include "bs2api/BS2_API_Socket_D12.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QWebSocket>
#include <QWebSocketServer>

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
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
  // Made on first use; main drops it while the Qt application still exists.
  static std::unique_ptr<PhotoServer> &instance() {
    static std::unique_ptr<PhotoServer> server;
    return server;
  }
  static PhotoServer &get() {
    if (!instance())
      instance() = std::make_unique<PhotoServer>();
    return *instance();
  }
};

size_t collect(char *data, size_t size, size_t count, void *target) {
  static_cast<std::string *>(target)->append(data, size * count);
  return size * count;
}

// The same GET of the same user as getUser sends, on one reused libcurl handle, body kept as bytes.
class BareCurlGet {
public:
  BareCurlGet(const QString &url, const QString &session)
      : m_url(url.toUtf8()), m_session("bs-session-id: " + session.toUtf8()), m_curl(curl_easy_init()) {
    m_headers = curl_slist_append(m_headers, "Accept: application/json, text/plain; q=0.9, text/html;q=0.8,");
    m_headers = curl_slist_append(m_headers, "Accept-Charset: utf-8, *;q=0.8");
    m_headers = curl_slist_append(m_headers, m_session.constData());
    curl_easy_setopt(m_curl, CURLOPT_URL, m_url.constData());
    curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, m_headers);
    curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, &m_body);
  }
  ~BareCurlGet() {
    curl_slist_free_all(m_headers);
    curl_easy_cleanup(m_curl);
  }
  BareCurlGet(const BareCurlGet &) = delete;
  BareCurlGet &operator=(const BareCurlGet &) = delete;

  bool get() {
    m_body.clear();
    long status = 0;
    return curl_easy_perform(m_curl) == CURLE_OK &&
           curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200 &&
           m_body.size() >= std::size_t(kPhotoBytes);
  }

private:
  QByteArray m_url;
  QByteArray m_session;
  CURL *m_curl;
  curl_slist *m_headers = nullptr;
  std::string m_body;
};

// The photo as each run asks for it: 0 the Photo text, 1 the bytes in PhotoBase64.
TUser::PhotoAs photoAs(const benchmark::State &state) {
  return state.range(0) == 0 ? TUser::PhotoAs::Text : TUser::PhotoAs::Bytes;
}

qsizetype photoLength(const TUser &user) { return std::max(user.Photo.size(), user.PhotoBase64.size()); }

// Bare and client requests alternate, so both see the same server and the same machine load.
void BM_GetUserClientVsBareCurl(benchmark::State &state) {
  const TUser::PhotoAs photo = photoAs(state);
  using Clock = std::chrono::steady_clock;
  PhotoServer &server = PhotoServer::get();
  BareCurlGet bare(server.api->url + u"users/"_s + kUserId, server.api->bs_session_id);
  Clock::duration bareTime{}, clientTime{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const bool bareOk = bare.get();
    const auto t1 = Clock::now();
    TResponse response;
    TUser user;
    server.api->getUser(response, user, kUserId, photo);
    const auto t2 = Clock::now();
    if (!bareOk || !response.ok || photoLength(user) < kPhotoBytes) {
      state.SkipWithError("a request did not return the photo");
      break;
    }
    benchmark::DoNotOptimize(user);
    bareTime += t1 - t0;
    clientTime += t2 - t1;
  }
  const auto perCall = [&](Clock::duration total) {
    return std::chrono::duration<double, std::micro>(total).count() /
           double(std::max<int64_t>(1, state.iterations()));
  };
  state.counters["bare_us"] = perCall(bareTime);
  state.counters["client_us"] = perCall(clientTime);
  state.counters["ratio"] = perCall(clientTime) / std::max(perCall(bareTime), 1e-9);
}

// The client's own share of getUser: the reply parsed and loaded into a TUser, no transport.
void BM_GetUserDecodeOnly(benchmark::State &state) {
  const TUser::PhotoAs photo = photoAs(state);
  PhotoServer &server = PhotoServer::get();
  const QByteArray body = server.api->Get(server.api->url + u"users/"_s + kUserId).toUtf8();
  for (auto _ : state) {
    const json::Value reply = json::Value::parse(QByteArrayView(body));
    TUser user;
    user.Load(*reply.member("User"), photo);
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

} // namespace

BENCHMARK(BM_GetUserClientVsBareCurl)
    ->ArgName("bytes")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(2.0);
BENCHMARK(BM_GetUserDecodeOnly)->ArgName("bytes")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EventChannelDelivery)->Unit(benchmark::kMillisecond)->MinTime(1.0);

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  PhotoServer::instance().reset();
  benchmark::Shutdown();
  return 0;
}
