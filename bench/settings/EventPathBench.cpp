// CPU per ignored feed event (a punch at a device this desk did not select) through the program's
// punch feed, with a small settings store against the baseline of the same with 10,000 stored device
// choices, and as much again in a system-wide file under it: the event path must not cost more as the
// stores grow (goal: at most 1.3x). Thread CPU
// time over many events, median of rounds taken in turns, printed as a ratio.
#include "app/common/VistrelIdentity.h"
#include "app/serverlink/PunchFeed.h"
#include "app/serverlink/SessionLanes.h"
#include "net/AbortSwitch.h"
#include "settings/APIRegistry.h"
#include "settings/ProgramSettings.h"
#include "settings/SettingsNames.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int kEvents = 5000;
constexpr int kRounds = 7;

double threadCpuMicros() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

// The system-wide file of a folder: a few values, and `devices` device choices more.
void fillSystem(const QString &folder, int devices) {
  const QString dir = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_DIRS"));
  QDir().mkpath(dir);
  QByteArray bytes = "{\n  \"viewer-display-seconds\": 15,\n  \"locked\": [\"bs2-api-url\"]";
  for (int i = 0; i < devices; ++i)
    bytes += ",\n  \"device_" + QByteArray::number(800000000 + i) + "\": " + (i % 2 ? "1" : "0");
  bytes += "\n}\n";
  QFile file(dir + u'/' + folder + u".json"_s);
  file.open(QIODevice::WriteOnly | QIODevice::Truncate);
  file.write(bytes);
}

// A store as a desk has it (connection, geometry, accepted codes, a few devices), and `devices`
// stored device choices more.
void fill(const QString &folder, int devices) {
  TAPIRegistry store(folder, true);
  store.WriteString(SettingsNames::ApiUrl, u"https://192.0.2.14:443/api/"_s);
  store.WriteString(SettingsNames::UserId, u"admin"_s);
  store.WriteString(SettingsNames::EventTypePunches, u"'4865','4867'"_s);
  for (const QString &name :
       {SettingsNames::Left, SettingsNames::Top, SettingsNames::Width, SettingsNames::Height})
    store.WriteInteger(name, 400);
  for (int i = 0; i < 31; ++i)
    store.WriteBool(SettingsNames::device(QString::number(540000000 + i)), i % 3 != 0);
  // Many choices at once, as a big site's desk stores them: one write of the whole file.
  if (devices > 0) {
    store.CloseKey();
    const QString path = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + u'/' + folder + u".json"_s;
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    QByteArray bytes = file.readAll();
    file.close();
    bytes.chop(bytes.size() - bytes.lastIndexOf('}'));
    while (!bytes.isEmpty() && (bytes.endsWith('\n') || bytes.endsWith(' ')))
      bytes.chop(1);
    for (int i = 0; i < devices; ++i)
      bytes += ",\n  \"device_" + QByteArray::number(700000000 + i) + "\": " + (i % 2 ? "1" : "0");
    bytes += "\n}\n";
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
  }
}

const QByteArray kIgnored = R"json({"Event": {"id": "1", "datetime": "2026-12-20T08:00:00.00Z",
  "user_id": {"user_id": "7", "name": "Anna Puig"}, "device_id": {"id": "999", "name": "Elsewhere"},
  "event_type_id": {"code": "4867", "name": "Identify success (face)"}}})json";

std::vector<double> perEvent(PunchFeed &feed, const std::optional<json::Value> &message) {
  std::vector<double> rounds;
  for (int r = 0; r < kRounds; ++r) {
    const double start = threadCpuMicros();
    for (int i = 0; i < kEvents; ++i)
      feed.handle(message);
    rounds.push_back((threadCpuMicros() - start) / kEvents);
  }
  return rounds;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void BM_IgnoredEventCostAgainstStoreSize(benchmark::State &state) {
  fill(u"BS2_Small"_s, 0);
  fill(u"BS2_Large"_s, 10000);
  fillSystem(u"BS2_Small"_s, 0);
  fillSystem(u"BS2_Large"_s, 10000);
  auto small = std::make_shared<ProgramSettings>(u"BS2_Small"_s);
  auto large = std::make_shared<ProgramSettings>(u"BS2_Large"_s);
  SessionLanes lanes(std::make_shared<net::AbortSwitch>(), 1);
  PunchFeed smallFeed(
      lanes, [] { return QDateTime(); }, [] { return QSize(); });
  PunchFeed largeFeed(
      lanes, [] { return QDateTime(); }, [] { return QSize(); });
  smallFeed.setSettings(small);
  largeFeed.setSettings(large);
  const std::optional<json::Value> message = json::Value::parse(QByteArrayView(kIgnored));
  double smallUs = 0, largeUs = 0;
  for (auto _ : state) {
    std::vector<double> s, l;
    for (int turn = 0; turn < 3; ++turn) { // in turns, so that the machine's load falls on both alike
      for (double v : perEvent(smallFeed, message))
        s.push_back(v);
      for (double v : perEvent(largeFeed, message))
        l.push_back(v);
    }
    smallUs = median(s);
    largeUs = median(l);
  }
  state.counters["small_store_us"] = smallUs;
  state.counters["large_store_us"] = largeUs;
  state.counters["ratio"] = largeUs / smallUs;
  std::printf("ignored event: %.2f us CPU with %lld stored values, %.2f us with 10,000 device choices more "
              "in the user's store and 10,000 in the system-wide file: ratio %.2f (goal at most 1.3)\n",
              smallUs, static_cast<long long>(small->names().size()), largeUs, largeUs / smallUs);
}
BENCHMARK(BM_IgnoredEventCostAgainstStoreSize)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  QCoreApplication application(argc, argv);
  QTemporaryDir config; // never the user's own settings
  if (!config.isValid())
    return 2;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
  qputenv("XDG_CONFIG_DIRS", QFile::encodeName(config.path() + u"/system"_s));
  SetVistrelIdentity();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
