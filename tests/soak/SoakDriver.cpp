// scripts/soak's driver: runs bs2-sim and the real program (the soak probe, offscreen), makes punches
// at selected and unselected devices with accepted and other event types, steady and in bursts,
// and at random moments cuts, half-opens, restarts, slows, stalls and fails the server and ends its
// sessions. At the end it accounts for every punch that should have reached the operator (a person
// at a selected device with an accepted type): shown as the right person, listed as missed or late,
// or lost; it counts what must never happen, and the probe's memory growth after its warm-up. One
// summary line; the exit code is 1 on any loss, wrong person, punch shown twice or shown from an
// unselected device or another type, or memory growth over 5 %.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Drives a child simulator and a child probe from one event loop, then compares two records of the
// same run. run() starts the simulator, writes the settings, starts the probe and lets timers make
// punches, faults and memory samples. The simulator's replies fill m_punches, while the probe's
// output lines, split by readProbe(), fill m_frames and m_rows and set m_state. Once the link has
// settled, the probe is asked for its list, both children are ended, and account() matches frames
// and then rows to punches. The handlers run in the main thread, so the shared members need no
// locks.
constexpr int kUsers = 200;
const QString kAdmin = u"soak"_s;
const QString kPassword = u"soak-password"_s;
// provision() writes the choice of devices out by hand as the device_901 to device_905 values, so
// a change here or in kUnselected must be repeated there, or expected() will judge by another
// selection than the program uses.
const QStringList kSelected{u"901"_s, u"902"_s, u"903"_s};
const QStringList kUnselected{u"904"_s, u"905"_s};
// The names must differ from each other, because deviceIdOf() goes back from a name to its id and
// takes the first match. None may hold two spaces in a row, which separate the fields of a list
// row.
const QHash<QString, QString> kDeviceNames{{u"901"_s, u"Door North"_s},
                                           {u"902"_s, u"Door South"_s},
                                           {u"903"_s, u"Gate East"_s},
                                           {u"904"_s, u"Lift A"_s},
                                           {u"905"_s, u"Lift B"_s}};
const QStringList kAccepted{u"4867"_s, u"4865"_s};
const QString kOther = u"6400"_s;
// How long after a punch its frame may come and still be its own: the program's bound plus slack.
constexpr qint64 kFrameWindowMs = 10000 + 4000;

// The flush after each line lets progress appear at once when stdout is a pipe or a file, where it
// would otherwise wait in the buffer.
void print(const QString &line) {
  std::fputs(qPrintable(line + u'\n'), stdout);
  std::fflush(stdout);
}

// The index is padded to three digits, so 7 gives "Soak Person 007" and, from userId(), the id
// 1007. userOf() reverses the id, so the offset of 1000 must stay the same in both.
QString userName(int index) { return u"Soak Person %1"_s.arg(index, 3, 10, QChar(u'0')); }
QString userId(int index) { return QString::number(1000 + index); }

// The simulator's starting data, built from the same constants as the punches and the checks, so
// that the ids and names the probe reports can be traced back. The group id 1002 given to each
// user must be one of the groups listed further down.
QJsonObject fixture() {
  QJsonArray users;
  for (int i = 0; i < kUsers; ++i)
    users.append(
        QJsonObject{{u"user_id"_s, userId(i)},
                    {u"name"_s, userName(i)},
                    {u"user_group_id"_s, QJsonObject{{u"id"_s, u"1002"_s}, {u"name"_s, u"Staff"_s}}}});
  QJsonArray devices;
  for (const QString &id : kSelected + kUnselected)
    devices.append(
        QJsonObject{{u"id"_s, id},
                    {u"name"_s, kDeviceNames.value(id)},
                    {u"status"_s, u"1"_s},
                    {u"device_type_id"_s, QJsonObject{{u"id"_s, u"10"_s}, {u"name"_s, u"BS2"_s}}}});
  const auto type = [](const QString &code, const QString &name) {
    return QJsonObject{{u"code"_s, code},
                       {u"name"_s, name},
                       {u"description"_s, name},
                       {u"enable_alert"_s, u"false"_s},
                       {u"alertable"_s, u"false"_s},
                       {u"alert_name"_s, QString()},
                       {u"alert_message"_s, QString()}};
  };
  return QJsonObject{
      {u"admin"_s, QJsonObject{{u"login_id"_s, kAdmin}, {u"password"_s, kPassword}}},
      {u"users"_s, users},
      {u"devices"_s, devices},
      {u"user_groups"_s,
       QJsonArray{QJsonObject{{u"id"_s, u"1"_s}, {u"name"_s, u"All Users"_s}, {u"depth"_s, u"0"_s}},
                  QJsonObject{{u"id"_s, u"1002"_s},
                              {u"name"_s, u"Staff"_s},
                              {u"depth"_s, u"1"_s},
                              {u"parent_id"_s, QJsonObject{{u"id"_s, u"1"_s}}}}}},
      {u"event_types"_s,
       QJsonArray{type(u"4865"_s, u"Identify success (fingerprint)"_s),
                  type(u"4867"_s, u"Identify success (face)"_s), type(u"6400"_s, u"Access denied"_s)}},
  };
}

// One punch the simulator confirmed; a refused one is never stored. seen starts at No and
// account() changes it at most once, so a second sighting of the same punch is counted as a
// repeat.
struct Punch {
  int user = 0;
  QString device;
  QString code;
  qint64 sentAt = 0;  // this computer's clock, ms
  QString loggedTime; // the server's time as the list writes it, local "yyyy-MM-dd HH:mm:ss"
  bool expected() const { return kSelected.contains(device) && kAccepted.contains(code); }
  enum class Seen { No, Shown, Missed, Late } seen = Seen::No;
};

struct Frame {
  qint64 at = 0;
  QString name;
  QString device;
};

struct Row {
  QString time, person, device;
  bool late = false;
};

// Reads the index from the id at the end of the shown text: "Soak Person 007 (Id. 1007)" gives 7.
// A text without such an ending, or an id outside 1000 to 1199, gives nothing, which account()
// then counts as wrong.
std::optional<int> userOf(const QString &person) {
  static const QRegularExpression id(u"\\(Id\\. (\\d+)\\)$"_s);
  const QRegularExpressionMatch match = id.match(person);
  if (!match.hasMatch())
    return std::nullopt;
  const int index = match.captured(1).toInt() - 1000;
  return index >= 0 && index < kUsers ? std::optional(index) : std::nullopt;
}

// An unknown name gives an empty id. No punch has an empty device, so such a frame or row finds no
// match and counts as wrong.
QString deviceIdOf(const QString &name) {
  for (auto it = kDeviceNames.cbegin(); it != kDeviceNames.cend(); ++it)
    if (it.value() == name)
      return it.key();
  return {};
}

// Takes the number from a line such as "VmRSS:   123456 kB": the label's six characters are cut,
// the blanks trimmed and the first word read, here 123456. The result is 0 when the process is
// gone or the line is absent.
qint64 residentKb(qint64 pid) {
  QFile status(u"/proc/%1/status"_s.arg(pid));
  if (!status.open(QIODevice::ReadOnly))
    return 0;
  for (const QByteArray &line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:"))
      return line.mid(6).trimmed().split(' ').value(0).toLongLong();
  return 0;
}

// Takes its own copy because it sorts. With an even count it returns the upper of the two middle
// values, so 1, 2, 3, 4 gives 3; an empty list gives 0.
qint64 median(std::vector<qint64> values) {
  if (values.empty())
    return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

class Soak : public QObject {
public:
  struct Options {
    double minutes = 12;
    quint32 seed = 1;
    int sessionLifetimeMs = 20000;
    double rate = 4;
    QString sim, probe, settings, work;
  };

  // The seed is read from m_options, since the parameter has been moved from by then. This relies
  // on m_options being declared before m_random, as members are initialised in the order of their
  // declaration.
  explicit Soak(Options options) : m_options(std::move(options)), m_random(m_options.seed) {}

  int run();

private:
  bool startSimulator();
  bool provision();
  bool startProbe();
  void readProbe();
  void control(const QString &path, std::function<void(const QJsonObject &)> done = {});
  void punch();
  void burst();
  void fault();
  void undoFaults();
  bool waitFor(const std::function<bool()> &condition, int ms);
  int account();

  Options m_options;
  QRandomGenerator m_random;
  QNetworkAccessManager m_network;
  QProcess m_sim, m_probe;
  QString m_control; // http://127.0.0.1:PORT/sim/
  QString m_apiUrl;
  // Output not yet split into lines; between two reads it holds at most the start of an unfinished
  // line.
  QByteArray m_probeOutput;
  QFile m_probeLines; // what the probe said, for a look after a failed run
  std::vector<Punch> m_punches;
  std::vector<Frame> m_frames;
  std::vector<Row> m_rows;
  QStringList m_messages;
  QString m_state;
  bool m_dumped = false;
  int m_nextUser = 0;
  int m_faults = 0;
  int m_failedPunches = 0;
  QElapsedTimer m_clock;
  std::vector<std::pair<qint64, qint64>> m_memory; // ms since start, kB
};

// Polls the condition about every 50 ms and runs the event loop in between, so timers, network
// replies and the children's output go on being handled during the wait. A condition that already
// holds returns at once. Handlers can change members meanwhile, which is how most of the
// conditions here come true.
bool Soak::waitFor(const std::function<bool()> &condition, int ms) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > ms)
      return false;
    QEventLoop loop;
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}

// Port 0 leaves the choice of a free port to the system, so the address has to be read from what
// the simulator prints. The wait also ends when the process stops, which reports a failed start
// without using up the 15 seconds; the merged channels put its error text into the printed
// message.
bool Soak::startSimulator() {
  const QString fixturePath = m_options.work + u"/fixture.json"_s;
  QFile file(fixturePath);
  if (!file.open(QIODevice::WriteOnly))
    return false;
  file.write(QJsonDocument(fixture()).toJson());
  file.close();
  QStringList arguments{u"--port"_s, u"0"_s, u"--fixture"_s, fixturePath};
  if (m_options.sessionLifetimeMs > 0)
    arguments << u"--session-lifetime"_s << QString::number(m_options.sessionLifetimeMs);
  m_sim.setProcessChannelMode(QProcess::MergedChannels);
  m_sim.start(m_options.sim, arguments);
  QByteArray output;
  const bool started = waitFor(
      [&] {
        output += m_sim.readAll();
        return output.contains("Password:") || m_sim.state() == QProcess::NotRunning;
      },
      15000);
  const QRegularExpressionMatch api =
      QRegularExpression(u"REST API:\\s+(\\S+)"_s).match(QString::fromUtf8(output));
  if (!started || !api.hasMatch()) {
    print(u"soak: the simulator did not start: "_s + QString::fromUtf8(output));
    return false;
  }
  m_apiUrl = api.captured(1);
  // Replaces the last four characters, so an address ending in "api/" becomes one ending in
  // "sim/". The printed address must therefore keep that ending, slash included.
  m_control = m_apiUrl.chopped(4) + u"sim/"_s;
  return true;
}

// Needs m_apiUrl from startSimulator(), and XDG_CONFIG_HOME set by run(), which the tool inherits
// so that it writes into the run's own folder. It must come before startProbe(), so the program
// finds its settings when it starts. The first failing call ends it.
bool Soak::provision() {
  const QUrl api(m_apiUrl);
  const QList<QPair<QString, QString>> values{{u"bs2-api-protocol"_s, u"http"_s},
                                              {u"bs2-api-ip"_s, u"127.0.0.1"_s},
                                              {u"bs2-api-port"_s, QString::number(api.port())},
                                              {u"bs2-api-url"_s, m_apiUrl},
                                              {u"bs2-api-ta-port"_s, u"3000"_s},
                                              {u"bs2-userid"_s, kAdmin},
                                              {u"device_901"_s, u"1"_s},
                                              {u"device_902"_s, u"1"_s},
                                              {u"device_903"_s, u"1"_s},
                                              {u"device_904"_s, u"0"_s},
                                              {u"device_905"_s, u"0"_s}};
  const auto tool = [&](const QStringList &arguments, const QByteArray &input) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(m_options.settings, arguments);
    process.write(input);
    // Closing the channel gives the tool an end of input, so a tool that reads to the end does not
    // wait for more.
    process.closeWriteChannel();
    process.waitForFinished(30000);
    if (process.exitCode() != 0)
      print(u"soak: vistrel-settings "_s + arguments.join(u' ') + u": "_s +
            QString::fromUtf8(process.readAll()));
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
  };
  for (const auto &[name, value] : values)
    if (!tool({u"set"_s, name, value}, {}))
      return false;
  return tool({u"set-password"_s}, kPassword.toUtf8() + '\n') &&
         tool(QStringList{u"punches"_s} + kAccepted, {});
}

// The handler is connected before the start so that no early line is missed. stderr goes to a file
// because stdout carries the line protocol. The offscreen platform is set only if the caller's
// environment names none, so a run can be watched on a real display. Success means the probe has
// reported the Connected state, not merely that it started.
bool Soak::startProbe() {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  if (!environment.contains(u"QT_QPA_PLATFORM"_s))
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
  m_probe.setProcessEnvironment(environment);
  m_probe.setProcessChannelMode(QProcess::SeparateChannels);
  m_probe.setStandardErrorFile(m_options.work + u"/probe.log"_s);
  m_probeLines.setFileName(m_options.work + u"/probe-lines.txt"_s);
  m_probeLines.open(QIODevice::WriteOnly);
  connect(&m_probe, &QProcess::readyReadStandardOutput, this, &Soak::readProbe);
  m_probe.start(m_options.probe, {});
  return m_probe.waitForStarted(10000) && waitFor([&] { return m_state == u"Connected"_s; }, 60000);
}

void Soak::readProbe() {
  m_probeOutput += m_probe.readAllStandardOutput();
  // A read can end in the middle of a line, so only text up to a newline is taken and the rest
  // waits for the next call.
  for (qsizetype end = m_probeOutput.indexOf('\n'); end >= 0; end = m_probeOutput.indexOf('\n')) {
    const QString line = QString::fromUtf8(m_probeOutput.left(end));
    m_probeOutput.remove(0, end + 1);
    m_probeLines.write(QByteArray::number(m_clock.elapsed()) + ' ' + line.toUtf8() + '\n');
    const QString kind = line.section(u' ', 0, 0);
    const QString rest = line.section(u' ', 1);
    if (kind == u"frame") {
      const QStringList parts = rest.split(u'\t');
      // The four parts are time, name, group line and device. A name of "---" stands for no person
      // and would otherwise be counted as a wrong frame.
      if (parts.size() == 4 && parts[1] != u"---"_s)
        m_frames.push_back(Frame{parts[0].toLongLong(), parts[1], parts[3]});
    } else if (kind == u"state") {
      m_state = rest;
    } else if (kind == u"row") {
      // Fields are separated by two spaces, since the time, the person and the device names
      // contain single ones. A fourth field "(late)" marks a late punch; a row without it counts
      // as missed.
      const QStringList parts = rest.split(u"  "_s);
      if (parts.size() >= 3)
        m_rows.push_back(Row{parts[0], parts[1], parts[2], parts.size() > 3 && parts[3] == u"(late)"_s});
    } else if (kind == u"message") {
      m_messages << rest;
    } else if (kind == u"dumped") {
      m_dumped = true;
    }
  }
}

// done is called once per request, with the simulator's answer or with an empty object on an
// error. The 5-second timeout guarantees an end even while the server is stalled or half-open, so
// a punch made then is still settled one way or the other.
void Soak::control(const QString &path, std::function<void(const QJsonObject &)> done) {
  QNetworkRequest request{QUrl(m_control + path)};
  request.setTransferTimeout(5000);
  request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
  QNetworkReply *reply = m_network.post(request, QByteArray());
  connect(reply, &QNetworkReply::finished, this, [reply, done] {
    reply->deleteLater();
    const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
    if (done)
      done(reply->error() == QNetworkReply::NoError ? answer : QJsonObject());
  });
}

void Soak::punch() {
  const quint32 kind = m_random.bounded(10u);
  Punch p;
  p.user = m_nextUser;
  // Taking the users in turn keeps two punches of one person far apart: at 4 punches a second the
  // same user returns after about 50 seconds, somewhat sooner with bursts, well beyond the 14
  // seconds in which a frame is matched.
  m_nextUser = (m_nextUser + 1) % kUsers;
  // Of the ten values, 0 to 5 make an expected punch, 6 and 7 one of another type at a selected
  // device, and 8 and 9 an accepted type at an unselected device. Each unwanted punch thus breaks
  // exactly one condition, and a sighting of it shows which filter let it through.
  if (kind < 6) { // a person at a selected device with an accepted type: these must reach the operator
    p.device = kSelected[m_random.bounded(static_cast<int>(kSelected.size()))];
    p.code = kAccepted[m_random.bounded(static_cast<int>(kAccepted.size()))];
  } else if (kind < 8) {
    p.device = kSelected[m_random.bounded(static_cast<int>(kSelected.size()))];
    p.code = kOther;
  } else {
    p.device = kUnselected[m_random.bounded(static_cast<int>(kUnselected.size()))];
    p.code = kAccepted[0];
  }
  // Taken before the request goes out, so that the frame's time, read from the same computer's
  // clock, normally lies after it even if the reply is slow.
  p.sentAt = QDateTime::currentMSecsSinceEpoch();
  control(u"event?device=%1&user=%2&code=%3"_s.arg(p.device, userId(p.user), p.code),
          [this, p](const QJsonObject &reply) mutable {
            const QDateTime logged =
                QDateTime::fromString(reply.value(u"datetime"_s).toString(), Qt::ISODateWithMs);
            if (!reply.value(u"ok"_s).toBool() || !logged.isValid()) {
              ++m_failedPunches; // the server was down: this punch never happened
              return;
            }
            // The server's time is turned into local time and cut to seconds, in the form the list
            // writes, because account() compares the two as text.
            p.loggedTime = logged.toLocalTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
            m_punches.push_back(p);
          });
}

void Soak::burst() {
  // Gives 10 to 20 punches, 20 ms apart, so the longest burst is sent within 380 ms.
  const int count = 10 + static_cast<int>(m_random.bounded(11u));
  for (int i = 0; i < count; ++i)
    QTimer::singleShot(i * 20, this, [this] { punch(); });
}

void Soak::fault() {
  ++m_faults;
  // The upper bound is exclusive: ms(1, 6) gives 1 to 5.
  const auto ms = [this](int low, int high) { return QString::number(low + m_random.bounded(high - low)); };
  QString what;
  switch (m_random.bounded(7u)) {
  case 0:
    what = u"abort"_s;
    break;
  case 1:
    what = u"half-open"_s;
    break;
  case 2:
    what = u"restart?ms="_s + ms(1000, 8000);
    break;
  case 3: {
    what = u"delay?ms="_s + ms(1000, 4000);
    // The delay is lifted after 10 to just under 30 seconds. Faults are at least 30 seconds apart,
    // so this reset falls before the next fault and cannot cut short a later delay.
    const int length = 10000 + static_cast<int>(m_random.bounded(20000u));
    QTimer::singleShot(length, this, [this] { control(u"delay?ms=0"_s); });
    break;
  }
  case 4:
    what = u"fail?status=500&count="_s + ms(1, 6);
    break;
  case 5:
    what = u"end-sessions"_s;
    break;
  default:
    what = u"stall?ms="_s + ms(3000, 16000);
    break;
  }
  print(u"soak: %1 s (%3): %2"_s.arg(m_clock.elapsed() / 1000)
            .arg(what, QDateTime::currentDateTime().toString(u"HH:mm:ss"_s)));
  control(what);
}

// Needed at the end of the active phase because a delay fault's own reset may still be up to 30
// seconds away, which would eat into the settling time.
void Soak::undoFaults() { control(u"delay?ms=0"_s); }

// The order of the start matters: the clock runs before the probe's lines are stamped with it, the
// folder exists before files are written there, and the variable is set before any child inherits
// the environment. Returns 2 when the start fails, otherwise the result of account().
int Soak::run() {
  m_clock.start();
  QDir().mkpath(m_options.work);
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_options.work + u"/config"_s));
  if (!startSimulator() || !provision() || !startProbe()) {
    print(u"soak: could not start (see "_s + m_options.work + u")"_s);
    return 2;
  }
  const qint64 runMs = static_cast<qint64>(m_options.minutes * 60000);
  // The faults and punches stop this long before the end, for the last recovery and its search.
  const qint64 settleMs = 45000;
  // A 12-minute run is active for 720 - 45 = 675 seconds. A 1-minute run would leave 15, so the
  // lower limit gives it 30.
  const qint64 activeMs = std::max<qint64>(runMs - settleMs, 30000);
  print(u"soak: %1 min, seed %2, session lifetime %3 ms, %4 punches/s"_s.arg(m_options.minutes)
            .arg(m_options.seed)
            .arg(m_options.sessionLifetimeMs)
            .arg(m_options.rate));

  QTimer punches, bursts, faults, memory;
  // At 4 punches a second the gap is 250 ms, and each later wait is drawn from 125 to 374 ms,
  // which keeps the average near the rate. The minimum of 1 keeps the bound of the random draw
  // above zero at very high rates.
  const int punchGap = std::max(1, static_cast<int>(1000.0 / m_options.rate));
  connect(&punches, &QTimer::timeout, this, [&] {
    punch();
    punches.start(punchGap / 2 + static_cast<int>(m_random.bounded(static_cast<quint32>(punchGap))));
  });
  connect(&bursts, &QTimer::timeout, this, [&] {
    burst();
    bursts.start(15000 + static_cast<int>(m_random.bounded(10000u)));
  });
  connect(&faults, &QTimer::timeout, this, [&] {
    fault();
    faults.start(30000 + static_cast<int>(m_random.bounded(30000u)));
  });
  connect(&memory, &QTimer::timeout, this,
          [&] { m_memory.emplace_back(m_clock.elapsed(), residentKb(m_probe.processId())); });
  const qint64 started = m_clock.elapsed();
  punches.start(punchGap);
  bursts.start(15000);
  faults.start(30000 + static_cast<int>(m_random.bounded(30000u)));
  memory.start(5000);
  waitFor([&] { return m_clock.elapsed() - started >= activeMs || m_probe.state() != QProcess::Running; },
          int(runMs));
  punches.stop();
  bursts.stop();
  faults.stop();
  undoFaults();
  print(u"soak: %1 s: no more punches or faults; settling"_s.arg(m_clock.elapsed() / 1000));
  // Settled: connected for a while, every outage searched.
  QElapsedTimer connectedFor;
  // Waits until the link has been seen connected for 25 seconds without a break and the full run
  // time has passed; a drop starts the 25 seconds again. If that never happens, it goes on to the
  // accounting 120 seconds after the run time, where unrecovered punches show up as lost.
  waitFor(
      [&] {
        if (m_state != u"Connected"_s)
          connectedFor.invalidate();
        else if (!connectedFor.isValid())
          connectedFor.start();
        return (connectedFor.isValid() && connectedFor.elapsed() > 25000 &&
                m_clock.elapsed() - started >= runMs) ||
               m_clock.elapsed() - started >= runMs + 120000;
      },
      int(runMs + 180000));
  // Stopped before the dump, so that opening the list does not count towards the program's memory.
  memory.stop();
  m_probe.write("dump\n");
  // The probe writes "dumped" after the last row on the same stream, so once the flag is set the
  // rows have been read.
  waitFor([&] { return m_dumped || m_probe.state() != QProcess::Running; }, 20000);
  m_probe.write("quit\n");
  if (!m_probe.waitForFinished(15000))
    m_probe.kill();
  m_sim.terminate();
  if (!m_sim.waitForFinished(5000))
    m_sim.kill();
  return account();
}

// Frames are matched before rows, so a row for a punch already shown counts as a repeat. Each
// expected punch ends up as exactly one of shown, missed, late or lost. The pointers into
// m_punches stay valid because no events are handled here and nothing is added.
int Soak::account() {
  // Frames to punches: the same person at the same device, shortly after the punch was made.
  int wrong = 0, twice = 0, unselected = 0, unaccepted = 0;
  for (const Frame &frame : m_frames) {
    const std::optional<int> user = userOf(frame.name);
    const QString device = deviceIdOf(frame.device);
    Punch *match = nullptr;
    for (Punch &p : m_punches) {
      if (!user || p.user != *user || p.device != device)
        continue;
      // A punch sent at 100000 ms accepts frames from 99000 to 114000; the second before it allows
      // for small clock differences.
      if (frame.at < p.sentAt - 1000 || frame.at > p.sentAt + kFrameWindowMs)
        continue;
      // The first candidate is kept unless it has already been seen and a later one has not. Two
      // punches of one person at one device within the window thus take one frame each, instead of
      // the second frame counting as a repeat.
      if (!match || (match->seen != Punch::Seen::No && p.seen == Punch::Seen::No))
        match = &p;
    }
    if (!match) {
      // Each one is counted, but only the first 20 wrong frames and rows together are printed, to
      // keep the output readable.
      if (++wrong <= 20)
        print(u"soak: wrong: a frame of %1 at %2, shown at %3"_s.arg(
            frame.name, frame.device, QDateTime::fromMSecsSinceEpoch(frame.at).toString(u"HH:mm:ss.zzz"_s)));
    } else if (!kSelected.contains(match->device))
      ++unselected;
    else if (!kAccepted.contains(match->code))
      ++unaccepted;
    else if (match->seen != Punch::Seen::No)
      ++twice;
    else
      match->seen = Punch::Seen::Shown;
  }
  // Rows to punches: the same person, device and time of the server's log.
  for (const Row &row : m_rows) {
    const std::optional<int> user = userOf(row.person);
    const QString device = deviceIdOf(row.device);
    Punch *match = nullptr;
    for (Punch &p : m_punches)
      if (user && p.user == *user && p.device == device && p.loggedTime == row.time)
        match = &p;
    if (!match) {
      if (++wrong <= 20)
        print(u"soak: wrong: a row of %1 at %2 (%3)%4"_s.arg(row.person, row.device, row.time,
                                                             row.late ? u", late"_s : QString()));
    } else if (!kSelected.contains(match->device))
      ++unselected;
    else if (!kAccepted.contains(match->code))
      ++unaccepted;
    else if (match->seen != Punch::Seen::No)
      ++twice;
    else
      match->seen = row.late ? Punch::Seen::Late : Punch::Seen::Missed;
  }
  int expected = 0, shown = 0, missed = 0, late = 0, lost = 0;
  for (const Punch &p : m_punches) {
    if (!p.expected())
      continue;
    ++expected;
    switch (p.seen) {
    case Punch::Seen::Shown:
      ++shown;
      break;
    case Punch::Seen::Missed:
      ++missed;
      break;
    case Punch::Seen::Late:
      ++late;
      break;
    case Punch::Seen::No:
      ++lost;
      if (lost <= 20)
        print(u"soak: lost: %1 at %2 (%3), sent at %4"_s
                  .arg(userName(p.user), kDeviceNames.value(p.device), p.loggedTime)
                  .arg(QDateTime::fromMSecsSinceEpoch(p.sentAt).toString(u"HH:mm:ss.zzz"_s)));
      break;
    }
  }
  // Memory: the median after the warm-up against the median at the end.
  const qint64 runMs = m_memory.empty() ? 0 : m_memory.back().first;
  // The early window starts after 60 seconds, or after a third of a shorter series: samples up to
  // 90 seconds give 30. It spans 30 seconds, about six samples at one per 5 seconds, so the median
  // hides a single outlier.
  const qint64 warmUp = std::min<qint64>(60000, runMs / 3);
  std::vector<qint64> early, last;
  for (const auto &[at, kb] : m_memory) {
    if (at >= warmUp && at < warmUp + 30000)
      early.push_back(kb);
    // Not an else, because in a short run the two windows overlap and a sample can belong to both.
    if (at >= runMs - 30000)
      last.push_back(kb);
  }
  const qint64 before = median(early), after = median(last);
  // The whole series beside the run's other files, for a look at how memory grew.
  QFile series(m_options.work + u"/memory.txt"_s);
  if (series.open(QIODevice::WriteOnly | QIODevice::Text))
    for (const auto &[at, kb] : m_memory)
      series.write(QByteArray::number(at / 1000) + " s " + QByteArray::number(kb) + " kB\n");
  // From 200000 to 212000 kB is +6 %, which fails the run; shrinking gives a negative value and
  // passes. Without an early figure the growth is set to 0 to avoid dividing by zero.
  const double growth = before > 0 ? 100.0 * double(after - before) / double(before) : 0;
  for (const QString &message : m_messages)
    print(u"soak: a message box said: "_s + message);

  // A run without a single confirmed punch has tested nothing, so it fails too. Refused punches
  // and message boxes are reported but do not fail the run.
  const bool failed = lost > 0 || wrong > 0 || twice > 0 || unselected > 0 || unaccepted > 0 ||
                      growth > 5.0 || m_punches.empty();
  // Each arg() fills the lowest-numbered marker left, so the calls must stay in the order of the
  // markers. The plus sign is added by hand, as a negative number brings its own minus.
  print(
      u"soak %1: %2 punches, %3 to the operator: %4 shown, %5 listed missed, %6 listed late, %7 lost; "
      u"%8 wrong, %9 twice, %10 from unselected devices, %11 of other types; memory %12%13 % (%14 -> %15 "
      u"MB); "
      u"%16 faults, %17 punches refused by a down server, seed %18"_s.arg(failed ? u"FAILED"_s : u"passed"_s)
          .arg(m_punches.size())
          .arg(expected)
          .arg(shown)
          .arg(missed)
          .arg(late)
          .arg(lost)
          .arg(wrong)
          .arg(twice)
          .arg(unselected)
          .arg(unaccepted)
          .arg(growth >= 0 ? u"+"_s : QString())
          .arg(growth, 0, 'f', 1)
          .arg(double(before) / 1024, 0, 'f', 1)
          .arg(double(after) / 1024, 0, 'f', 1)
          .arg(m_faults)
          .arg(m_failedPunches)
          .arg(m_options.seed));
  return failed ? 1 : 0;
}

} // namespace

// Exit code 2 means bad arguments or a failed start, which keeps 1 for a run that took place and
// failed.
int main(int argc, char *argv[]) {
  QCoreApplication application(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription(
      u"Runs the program against bs2-sim under faults and accounts for every punch."_s);
  parser.addHelpOption();
  const QCommandLineOption minutes(u"minutes"_s, u"How long to run (default 12)."_s, u"N"_s, u"12"_s);
  const QCommandLineOption seed(u"seed"_s, u"Seed of the punches and faults (default 1)."_s, u"S"_s, u"1"_s);
  const QCommandLineOption lifetime(u"session-lifetime"_s,
                                    u"Sessions end MS after their login (0 = never)."_s, u"MS"_s, u"20000"_s);
  const QCommandLineOption rate(u"rate"_s, u"Punches a second besides the bursts (default 4)."_s, u"N"_s,
                                u"4"_s);
  const QCommandLineOption sim(u"sim"_s, u"The bs2-sim program."_s, u"PATH"_s);
  const QCommandLineOption probe(u"probe"_s, u"The soak probe program."_s, u"PATH"_s);
  const QCommandLineOption settings(u"settings"_s, u"The vistrel-settings program."_s, u"PATH"_s);
  const QCommandLineOption work(u"work"_s, u"A folder for the run's files."_s, u"DIR"_s);
  parser.addOptions({minutes, seed, lifetime, rate, sim, probe, settings, work});
  parser.process(application);
  Soak::Options options;
  bool ok = true;
  options.minutes = parser.value(minutes).toDouble(&ok);
  // Checked here because the seed's conversion overwrites ok; the later test of ok covers the seed
  // alone.
  if (!ok || options.minutes <= 0) {
    print(u"soak: --minutes needs a positive number"_s);
    return 2;
  }
  options.seed = parser.value(seed).toUInt(&ok);
  options.sessionLifetimeMs = parser.value(lifetime).toInt();
  // The lower limit keeps 1000 / rate finite, with a gap of at most 10 seconds between steady
  // punches on average; text that is no number converts to 0 and ends up at this limit.
  options.rate = std::max(0.1, parser.value(rate).toDouble());
  options.sim = parser.value(sim);
  options.probe = parser.value(probe);
  options.settings = parser.value(settings);
  options.work = parser.value(work);
  if (!ok || options.sim.isEmpty() || options.probe.isEmpty() || options.settings.isEmpty() ||
      options.work.isEmpty()) {
    print(u"soak: --seed, --sim, --probe, --settings and --work are needed"_s);
    return 2;
  }
  Soak soak(options);
  return soak.run();
}
