// Start-up: process start to the main window shown, with settings present and no server
// reachable, and the resident memory right after; and the same against a server that accepts the
// connection and never answers (goal: the window within 300 ms). The benchmark starts this same program with
// --child, which builds the real window and reports once it is on screen.
#include "BenchSupport.h"

#include "app/common/VistrelIdentity.h"
#include "app/main/Main.h"
#include "settings/APIRegistry.h"
#include "settings/SettingsNames.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

QString g_self;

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

long residentKiB() {
  QFile status(u"/proc/self/status"_s);
  if (!status.open(QIODevice::ReadOnly))
    return -1;
  for (const QByteArray &line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:"))
      return line.mid(6).trimmed().split(' ').value(0).toLong();
  return -1;
}

int child(int argc, char **argv) {
  QApplication app(argc, argv);
  TFMain window(BenchServer::quietSeams());
  window.show();
  if (!QTest::qWaitForWindowExposed(&window, 10000))
    return 1;
  std::printf("shown %ld\n", residentKiB());
  std::fflush(stdout);
  return 0;
}

// A loopback port whose kernel accepts connections that nobody ever reads or answers.
quint16 stuckPort(int &fd) {
  const quint16 port = refusedPort(fd);
  if (port != 0 && ::listen(fd, 64) != 0)
    return 0;
  return port;
}

constexpr double kShownGoalMs = 300;

void startups(benchmark::State &state, quint16 port, const char *scenario) {
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
  SetVistrelIdentity();
  {
    TAPIRegistry store(AppIdentity().AppSettingsFolder, true);
    store.WriteString(SettingsNames::ApiProtocol, u"http"_s);
    store.WriteString(SettingsNames::ApiIp, u"127.0.0.1"_s);
    store.WriteString(SettingsNames::ApiPort, QString::number(port));
    store.WriteString(SettingsNames::UserId, u"admin"_s);
    store.WriteString(SettingsNames::EventTypePunches, u"'4867'"_s);
    store.WriteInteger(SettingsNames::Width, 472);
    store.WriteInteger(SettingsNames::Height, 586);
  }
  long rss = 0;
  double worst = 0;
  for (auto _ : state) {
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(g_self, {u"--child"_s});
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
      state.SkipWithError("the child did not show its window");
      break;
    }
    const QByteArray out = process.readAllStandardOutput();
    const qsizetype shown = out.indexOf("shown ");
    if (shown < 0) {
      state.SkipWithError("the child did not report");
      break;
    }
    // Up to the report; the child's exit is not part of the start.
    state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    rss = out.mid(shown + 6).trimmed().toLong();
    worst = std::max(worst, static_cast<double>(timer.nsecsElapsed()) / 1e6);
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

} // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", qEnvironmentVariable("QT_QPA_PLATFORM", u"offscreen"_s).toUtf8());
  if (argc > 1 && std::strcmp(argv[1], "--child") == 0)
    return child(argc, argv);
  QCoreApplication app(argc, argv);
  g_self = QCoreApplication::applicationFilePath();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
