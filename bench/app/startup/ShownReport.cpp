#include "ShownReport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstring>

namespace {

constexpr int kSettleMs = 500;

long residentKiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly))
    return -1;
  for (const QByteArray &line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:"))
      return line.mid(6).trimmed().split(' ').value(0).toLong();
  return -1;
}

// Whether libcurl is mapped yet: the program opens it on its first request.
bool curlMapped() {
  QFile maps(QStringLiteral("/proc/self/maps"));
  return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/libcurl");
}

bool copySmaps(const char *target) {
  QFile smaps(QStringLiteral("/proc/self/smaps"));
  QFile out(QFile::decodeName(target));
  return smaps.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly) && out.write(smaps.readAll()) > 0;
}

} // namespace

int reportWhenShown(QWidget &window, int argc, char **argv) {
  // The same wait as QTest::qWaitForWindowExposed, without linking Qt Test into either child.
  const QDeadlineTimer deadline(10000);
  while (window.windowHandle() == nullptr || !window.windowHandle()->isExposed()) {
    if (deadline.hasExpired())
      return 1;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  // First the moment itself: reading /proc below takes a while, longer the more is mapped, and
  // would be timed as part of the start otherwise.
  std::puts("exposed");
  std::fflush(stdout);
  const long rss = residentKiB();
  std::printf("shown %ld curl %d\n", rss, curlMapped() ? 1 : 0);
  std::fflush(stdout);
  // Then as it runs on: the program's first requests (and what they load) are made by now.
  QEventLoop settle;
  QTimer::singleShot(kSettleMs, &settle, &QEventLoop::quit);
  settle.exec();
  const long settledRss = residentKiB();
  // The map is taken once the first requests are made, so libcurl's share shows in it.
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--smaps") == 0 && !copySmaps(argv[i + 1]))
      return 2;
  std::printf("settled %ld curl %d\n", settledRss, curlMapped() ? 1 : 0);
  std::fflush(stdout);
  return 0;
}
