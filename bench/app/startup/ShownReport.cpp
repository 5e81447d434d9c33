#include "ShownReport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstring>

namespace {

long residentKiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly))
    return -1;
  for (const QByteArray &line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:"))
      return line.mid(6).trimmed().split(' ').value(0).toLong();
  return -1;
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
  const long rss = residentKiB();
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--smaps") == 0 && !copySmaps(argv[i + 1]))
      return 2;
  std::printf("shown %ld\n", rss);
  std::fflush(stdout);
  return 0;
}
