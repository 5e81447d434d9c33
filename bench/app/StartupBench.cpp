// Start-up: process start to the main window shown, with settings present and no server
// reachable, and the resident memory right after; and the same against a server that accepts the
// connection and never answers (goal: the window within 300 ms). Then both against a Qt Widgets
// "hello world" built in the same tree with the same flags, in turns (goal: 1.4x the time, 1.3x the
// memory). The children (startup/) build their window and report once it is exposed.
#include "BenchSupport.h"

#include "app/common/VistrelIdentity.h"
#include "settings/APIRegistry.h"
#include "settings/SettingsNames.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// A loopback port that is bound but never listens: the login there is refused at once.
quint16 refusedPort(int &fd) {
  fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
    return 0;
  return ntohs(address.sin_port);
}

// A loopback port whose kernel accepts connections that nobody ever reads or answers.
quint16 stuckPort(int &fd) {
  const quint16 port = refusedPort(fd);
  if (port != 0 && ::listen(fd, 64) != 0)
    return 0;
  return port;
}

constexpr double kShownGoalMs = 300;

// A private settings store holding a connection to 127.0.0.1:port, as long as it lives.
class StoredConnection {
public:
  explicit StoredConnection(quint16 port) {
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    SetVistrelIdentity();
    TAPIRegistry store(AppIdentity().AppSettingsFolder, true);
    store.WriteString(SettingsNames::ApiProtocol, u"http"_s);
    store.WriteString(SettingsNames::ApiIp, u"127.0.0.1"_s);
    store.WriteString(SettingsNames::ApiPort, QString::number(port));
    store.WriteString(SettingsNames::UserId, u"admin"_s);
    store.WriteString(SettingsNames::EventTypePunches, u"'4867'"_s);
    // The size a first start opens at here (the connection row's width): a narrower stored window
    // scrolls the configuration page, and its first paint of a scroll bar starts Qt's painting
    // threads, about 10 ms more. The hello world's window has the same size.
    store.WriteInteger(SettingsNames::Width, 623);
    store.WriteInteger(SettingsNames::Height, 586);
  }

private:
  QTemporaryDir m_config;
};

struct Start {
  bool ok = false;
  double ms = 0;
  long rssKiB = 0; // at the window
  bool curlAtWindow = false;
  long settledRssKiB = 0; // half a second on
  bool curlSettled = false;
};

// From a report line "<label> <resident KiB> curl <0|1>": the memory and whether libcurl was loaded.
std::optional<std::pair<long, bool>> reportLine(const QByteArray &out, QByteArrayView label) {
  for (const QByteArray &line : out.split('\n')) {
    const QList<QByteArray> words = line.trimmed().split(' ');
    if (words.size() == 4 && words[0] == label && words[2] == "curl")
      return std::pair{words[1].toLong(), words[3] == "1"};
  }
  return std::nullopt;
}

// One child from process start to its report; its exit is not part of the start.
Start startOnce(const char *program) {
  QProcess process;
  QElapsedTimer timer;
  timer.start();
  process.start(QFile::decodeName(program), {});
  Start start;
  QByteArray out;
  while (start.rssKiB <= 0 && (process.waitForReadyRead(30000) || process.bytesAvailable() > 0)) {
    out += process.readAllStandardOutput();
    if (start.ms == 0 && (out.startsWith("exposed\n") || out.contains("\nexposed\n")))
      start.ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    if (const auto shown = reportLine(out, "shown"); shown && start.ms > 0) {
      start.rssKiB = shown->first;
      start.curlAtWindow = shown->second;
    }
  }
  start.ok = process.waitForFinished(30000) && process.exitCode() == 0 && start.rssKiB > 0;
  out += process.readAllStandardOutput();
  const auto settled = reportLine(out, "settled");
  start.ok = start.ok && settled && settled->first > 0;
  if (settled) {
    start.settledRssKiB = settled->first;
    start.curlSettled = settled->second;
  }
  return start;
}

void startups(benchmark::State &state, quint16 port, const char *scenario) {
  StoredConnection stored(port);
  long rss = 0;
  double worst = 0;
  for (auto _ : state) {
    const Start start = startOnce(VISTREL_PROGRAM_CHILD);
    if (!start.ok) {
      state.SkipWithError("the child did not show its window");
      break;
    }
    state.SetIterationTime(start.ms / 1e3);
    rss = start.rssKiB;
    worst = std::max(worst, start.ms);
  }
  state.counters["rss_MiB"] = static_cast<double>(rss) / 1024.0;
  state.counters["worst_ms"] = worst;
  state.counters["worst_vs_goal"] = worst / kShownGoalMs;
  std::printf("%s: window shown after at most %.1f ms against the goal of %.0f ms (ratio %.2f)\n", scenario,
              worst, kShownGoalMs, worst / kShownGoalMs);
}

void BM_StartupToWindowShown(benchmark::State &state) {
  int fd = -1;
  const quint16 port = refusedPort(fd);
  startups(state, port, "start-up, server refusing");
  ::close(fd);
}
BENCHMARK(BM_StartupToWindowShown)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_StartupToWindowShownStuckServer(benchmark::State &state) {
  int fd = -1;
  const quint16 port = stuckPort(fd);
  if (port == 0) {
    state.SkipWithError("no loopback port to listen on");
    return;
  }
  startups(state, port, "(d) start-up, server accepting and never answering");
  ::close(fd);
}
BENCHMARK(BM_StartupToWindowShownStuckServer)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

double median(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return samples.empty() ? 0 : samples[samples.size() / 2];
}

// Rounds of program and hello world in turns; each round's ratio is of the two medians, so a
// machine busy for a moment moves both sides.
void BM_StartupAgainstHelloWorld(benchmark::State &state) {
  int fd = -1;
  const quint16 port = refusedPort(fd);
  StoredConnection stored(port);
  constexpr int kRounds = 5;
  constexpr int kTurns = 7;
  std::vector<double> timeRatios, rssRatios, settledRatios, programMs, helloMs, programMiB, helloMiB;
  int curlAtWindow = 0, curlSettled = 0, programStarts = 0;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      std::vector<double> ms[2], rss[2], settled[2];
      for (int turn = 0; turn < 2 * kTurns; ++turn) {
        const int side = turn % 2;
        const Start start = startOnce(side == 0 ? VISTREL_PROGRAM_CHILD : VISTREL_HELLO_CHILD);
        if (!start.ok) {
          state.SkipWithError("a child did not show its window");
          ::close(fd);
          return;
        }
        ms[side].push_back(start.ms);
        rss[side].push_back(static_cast<double>(start.rssKiB) / 1024.0);
        settled[side].push_back(static_cast<double>(start.settledRssKiB) / 1024.0);
        if (side == 0) {
          ++programStarts;
          curlAtWindow += start.curlAtWindow ? 1 : 0;
          curlSettled += start.curlSettled ? 1 : 0;
        }
      }
      programMs.push_back(median(ms[0]));
      helloMs.push_back(median(ms[1]));
      programMiB.push_back(median(rss[0]));
      helloMiB.push_back(median(rss[1]));
      timeRatios.push_back(programMs.back() / helloMs.back());
      rssRatios.push_back(programMiB.back() / helloMiB.back());
      settledRatios.push_back(median(settled[0]) / median(settled[1]));
    }
    state.SetIterationTime(median(programMs) / 1e3);
  }
  ::close(fd);
  const auto spread = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return std::array<double, 3>{v.front(), median(v), v.back()};
  };
  const auto t = spread(timeRatios), r = spread(rssRatios), sr = spread(settledRatios);
  const auto pm = spread(programMs), hm = spread(helloMs), pr = spread(programMiB), hr = spread(helloMiB);
  state.counters["window_ratio"] = t[1];
  state.counters["rss_ratio"] = r[1];
  state.counters["settled_rss_ratio"] = sr[1];
  std::printf(
      "program %.1f/%.1f/%.1f ms %.1f/%.1f/%.1f MiB, hello world %.1f/%.1f/%.1f ms %.1f/%.1f/%.1f MiB\n",
      pm[0], pm[1], pm[2], pr[0], pr[1], pr[2], hm[0], hm[1], hm[2], hr[0], hr[1], hr[2]);
  std::printf(
      "startup/hello-world window-ms %.2f/%.2f/%.2f rss %.2f/%.2f/%.2f (goals 1.4, 1.3; min/median/max "
      "of %d rounds)\n",
      t[0], t[1], t[2], r[0], r[1], r[2], kRounds);
  // The program's first request opens libcurl; once it has, memory is the settled figure.
  std::printf("startup/hello-world settled-rss %.2f/%.2f/%.2f (half a second after the window; libcurl "
              "loaded at the window in %d of %d starts, by then in %d)\n",
              sr[0], sr[1], sr[2], curlAtWindow, programStarts, curlSettled);
}
BENCHMARK(BM_StartupAgainstHelloWorld)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", qEnvironmentVariable("QT_QPA_PLATFORM", u"offscreen"_s).toUtf8());
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
