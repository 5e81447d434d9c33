// events search and export: windows, filters, pages, bounds, local times, the export's file, and
// the progress line that only a terminal sees.
#include "ServerToolFixture.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// The ids of a --csv search, in order.
QStringList ids(const QString &csv) {
  QStringList found;
  const QStringList lines = csv.split(u'\n', Qt::SkipEmptyParts);
  for (qsizetype i = 1; i < lines.size(); ++i)
    found.append(lines[i].section(u',', 0, 0));
  return found;
}

QStringList range(int first, int last, int step = 1) {
  QStringList found;
  for (int i = first; step > 0 ? i <= last : i >= last; i += step)
    found.append(QString::number(i));
  return found;
}

const QStringList kDay{u"--from"_s, u"2026-12-19T00:00Z"_s, u"--to"_s, u"2026-12-19T23:59:59Z"_s};

} // namespace

TEST_F(ServerTool, EventSearchesFollowTheirWindowFiltersAndOrder) {
  const struct {
    const char *name;
    QStringList options;
    QStringList ids;
  } cases[] = {
      {"the whole day in pages of five", {u"--page-size"_s, u"5"_s}, range(1, 24)},
      {"newest first", {u"--newest-first"_s, u"--page-size"_s, u"7"_s}, range(24, 1, -1)},
      {"two devices",
       {u"--device"_s, u"541530002"_s, u"--device"_s, u"541530003"_s, u"--page-size"_s, u"4"_s},
       {u"2"_s, u"3"_s, u"5"_s, u"6"_s, u"8"_s, u"9"_s, u"11"_s, u"12"_s, u"14"_s, u"15"_s, u"17"_s, u"18"_s,
        u"20"_s, u"21"_s, u"23"_s, u"24"_s}},
      {"one person's events", {u"--user"_s, u"2"_s}, {u"2"_s, u"8"_s, u"14"_s, u"20"_s}},
      {"two event types",
       {u"--type"_s, u"4865"_s, u"--type"_s, u"20480"_s},
       {u"2"_s, u"6"_s, u"10"_s, u"12"_s, u"14"_s, u"18"_s, u"22"_s, u"24"_s}},
      {"a bound", {u"--limit"_s, u"3"_s, u"--page-size"_s, u"2"_s}, range(1, 3)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const ToolRun result =
        run(QStringList{u"events"_s, u"search"_s} + kDay + c.options + QStringList{u"--csv"_s});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(ids(result.out), c.ids);
  }
  const ToolRun bounded =
      run(QStringList{u"events"_s, u"search"_s} + kDay + QStringList{u"--limit"_s, u"24"_s});
  EXPECT_EQ(bounded.err, QString()); // exactly all of them: nothing was left out
  const ToolRun cut = run(QStringList{u"events"_s, u"search"_s} + kDay + QStringList{u"--limit"_s, u"23"_s});
  EXPECT_EQ(cut.err, u"vistrel-server: stopped after 23 events; --limit N prints more\n"_s);
}

TEST_F(ServerTool, EventWindowsWithoutAnOffsetAreThisComputersLocalTime) {
  // Two hours east of UTC (a POSIX zone, so no zone database is needed).
  QProcessEnvironment east = withPassword();
  east.insert(u"TZ"_s, u"XXX-02"_s);
  const ToolRun local =
      runRaw(login() + QStringList{u"events"_s, u"search"_s, u"--from"_s, u"2026-12-19 11:10"_s, u"--to"_s,
                                   u"2026-12-19T11:50"_s, u"--csv"_s},
             {}, east);
  EXPECT_EQ(local.exitCode, 0) << local.err.toStdString();
  EXPECT_EQ(ids(local.out), range(6, 8));
  const QString sent = QString::fromUtf8(requestsTo("POST", u"/api/events/search"_s).value(0).body);
  EXPECT_TRUE(sent.contains(uR"("values":["2026-12-19T09:10:00.000Z","2026-12-19T09:50:00.000Z"])"_s))
      << sent.toStdString();
  // A date alone is its whole day.
  const ToolRun day = runRaw(login() + QStringList{u"events"_s, u"search"_s, u"--from"_s, u"2026-12-19"_s,
                                                   u"--to"_s, u"2026-12-19"_s, u"--csv"_s},
                             {}, east);
  EXPECT_EQ(ids(day.out), range(1, 24));
}

TEST_F(ServerTool, TheExportIsTheServersOwnCsvInAFile) {
  QTemporaryDir dir;
  const QString file = dir.filePath(u"day.csv"_s);
  const ToolRun exported =
      run(QStringList{u"events"_s, u"export"_s} + kDay +
          QStringList{u"--device"_s, u"541530001"_s, u"--type"_s, u"4867"_s, u"--output"_s, file});
  ASSERT_EQ(exported.exitCode, 0) << exported.err.toStdString();
  const QJsonObject query = QJsonDocument::fromJson(requestsTo("POST", u"/api/events/export"_s).value(0).body)
                                .object()[u"Query"]
                                .toObject();
  EXPECT_EQ(query[u"limit"].toInt(), 10000);
  QFile written(file);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  const QByteArray csv = written.readAll();
  const QList<bs2sim::RecordedRequest> downloads = sim.requests().mid(sim.requests().size() - 2, 1);
  ASSERT_EQ(downloads.size(), 1);
  EXPECT_TRUE(downloads[0].path.startsWith(u"/download/"_s));
  EXPECT_EQ(csv, sim.exportedFile(downloads[0].path));
  EXPECT_EQ(csv, "Date,Door,Device ID,Device,User Group,User,Event,TNA Key\r\n"
                 "2026-12-19T07:30:00.00Z,,541530001,Main Entrance,All Users,Administrator,4867,0\r\n"
                 "2026-12-19T09:30:00.00Z,,541530001,Main Entrance,All Users,Administrator,4867,0\r\n"
                 "2026-12-19T11:30:00.00Z,,541530001,Main Entrance,All Users,Administrator,4867,0\r\n"
                 "2026-12-19T13:30:00.00Z,,541530001,Main Entrance,All Users,Administrator,4867,0\r\n");

  // To standard output as well.
  const ToolRun piped =
      run(QStringList{u"events"_s, u"export"_s} + kDay + QStringList{u"--output"_s, u"-"_s});
  EXPECT_EQ(piped.out.count(u'\n'), 1 + 24);

  // An export that names no file leaves the file as it was (the login and the export both get the
  // bare success reply).
  sim.failNext(200, R"({"Response": {"code": "0"}})", 2);
  const ToolRun nameless =
      run(QStringList{u"events"_s, u"export"_s} + kDay + QStringList{u"--output"_s, file});
  EXPECT_EQ(nameless.exitCode, 1);
  EXPECT_EQ(nameless.err, u"vistrel-server events export: the server named no export file\n"_s);
  written.seek(0);
  EXPECT_EQ(written.readAll(), csv);
}

TEST_F(ServerTool, EventCommandLinesThatCannotBeFollowed) {
  const struct {
    QStringList arguments;
    QString err;
  } cases[] = {
      {{u"events"_s, u"search"_s}, u"--from is required"_s},
      {{u"events"_s, u"search"_s, u"--from"_s, u"yesterday"_s}, u"--from takes a date or a date and time"_s},
      {{u"events"_s, u"search"_s, u"--from"_s, u"2026-02-30"_s}, u"--from takes a date or a date and time"_s},
      {{u"events"_s, u"search"_s, u"--from"_s, u"2026-12-19T25:00"_s},
       u"--from takes a date or a date and time"_s},
      {{u"events"_s, u"search"_s, u"--from"_s, u"2026-12-20"_s, u"--to"_s, u"2026-12-19"_s},
       u"--to is before --from"_s},
      {{u"events"_s, u"search"_s, u"--from"_s, u"2026-12-19"_s, u"--type"_s, u"door"_s},
       u"--type must be a whole number, not \"door\""_s},
      {{u"events"_s, u"search"_s, u"--from"_s, u"2026-12-19"_s, u"--page-size"_s, u"0"_s},
       u"--page-size takes a whole number from 1 to 10000, not \"0\""_s},
      {{u"events"_s, u"export"_s, u"--from"_s, u"2026-12-19"_s}, u"--output FILE is required"_s},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.arguments.join(u' ').toStdString());
    const ToolRun result = run(c.arguments);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(result.err.contains(c.err)) << result.err.toStdString();
  }
  EXPECT_TRUE(requestsTo("POST", u"/api/login"_s).isEmpty()); // nothing was sent for any of them
}

TEST_F(ServerTool, ALongSearchShowsHowFarItHasComeOnATerminalOnly) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const QString terminal = QString::fromLocal8Bit(ptsname(master));
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

  QProcess process;
  process.setProcessEnvironment(withPassword());
  process.setStandardErrorFile(terminal);
  process.start(QStringLiteral(VISTREL_SERVER_TOOL), login() + QStringList{u"events"_s, u"search"_s} + kDay +
                                                         QStringList{u"--page-size"_s, u"5"_s, u"--csv"_s});
  ASSERT_TRUE(process.waitForFinished(60000));
  EXPECT_EQ(process.exitCode(), 0);
  EXPECT_EQ(ids(QString::fromUtf8(process.readAllStandardOutput())), range(1, 24));
  QByteArray shown;
  char buffer[512];
  ssize_t got = 0;
  while ((got = ::read(master, buffer, sizeof buffer)) > 0)
    shown.append(buffer, got);
  ::close(master);
  // Rewritten in place after each page, and cleared at the end.
  EXPECT_TRUE(shown.contains("\r\033[Kevents: 5...")) << shown.toStdString();
  EXPECT_TRUE(shown.contains("\r\033[Kevents: 24...")) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith("\r\033[K")) << shown.toStdString();
}
