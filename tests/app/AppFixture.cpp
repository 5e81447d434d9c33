#include "AppFixture.h"

#include "app/common/VistrelIdentity.h"
#include "settings/APIRegistry.h"
#include "settings/Crypt.h"
#include "settings/SettingsNames.h"

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const char kFixture[] = R"json({
  "admin": {"login_id": "admin", "password": "s3cr\"t\\pw"},
  "version": {"dbBiostarVersion": "2.9.4.77"},
  "users": [
    {"user_id": "7", "name": "Anna Puig", "user_group_id": {"id": "1002", "name": "Staff"}},
    {"user_id": "8", "name": "Jordi Vidal", "user_group_id": {"id": "1003", "name": "Maintenance"}},
    {"user_id": "9", "name": "Marta Soler", "user_group_id": {"id": "1002", "name": "Staff"},
     "photo_exists": "false"},
    {"user_id": "10", "name": "Pere Roca", "user_group_id": {"id": "1004", "name": "Visitors"},
     "photo": "this is not base64!"},
    {"user_id": "11", "name": "Broken Png", "photo": "iVBORw0KGgoAAAANSUhEUmJyb2tlbiBjaHVuayBkYXRhLCBubyBpbWFnZSBoZXJl"},
    {"user_id": "12", "name": "Broken Jpeg",
     "photo": "/9j/4AAQSkZJRgABAQAAAQABAAD/22Jyb2tlbiB0YWJsZXMsIG5vIHNjYW4sIG5vIGVuZA=="}
  ],
  "devices": [
    {"id": "101", "name": "Main Entrance", "status": "1", "device_type_id": {"id": "10", "name": "BS2"}},
    {"id": "102", "name": "Warehouse Door", "status": "1", "device_type_id": {"id": "14", "name": "BEW2"}},
    {"id": "103", "name": "Parking Barrier", "status": "0", "device_type_id": {"id": "14", "name": "BEW2"}},
    {"id": "104", "name": "Canteen", "status": "1", "device_type_id": {"id": "10", "name": "BS2"}},
    {"id": "105", "name": "Roof", "status": "1", "device_type_id": {"id": "10", "name": "BS2"}}
  ]
})json";

} // namespace

void AppFixture::SetUp() {
  ASSERT_TRUE(m_config.isValid());
  m_oldConfigHome = qgetenv("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
  // Never a system-wide file of this machine's either.
  m_oldConfigDirs = qgetenv("XDG_CONFIG_DIRS");
  qputenv("XDG_CONFIG_DIRS", QFile::encodeName(m_config.filePath(u"system"_s)));
  SetVistrelIdentity();
  m_fixturePath = m_config.filePath(u"fixture.json"_s);
  QFile file(m_fixturePath);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(kFixture);
}

void AppFixture::TearDown() {
  m_sim.reset();
  qputenv("XDG_CONFIG_HOME", m_oldConfigHome);
  qputenv("XDG_CONFIG_DIRS", m_oldConfigDirs);
}

void AppFixture::startServer(std::optional<bs2sim::TlsFiles> tls) {
  m_sim = std::make_unique<bs2sim::Simulator>(m_fixturePath);
  m_sim->start(std::move(tls));
}

void AppFixture::provisionGoodConnection() {
  const QString protocol = m_sim->isHttps() ? u"https"_s : u"http"_s;
  const QString port = QString::number(m_sim->port());
  setString(u"bs2-api-protocol"_s, protocol);
  setString(u"bs2-api-ip"_s, u"127.0.0.1"_s);
  setString(u"bs2-api-port"_s, port);
  setString(u"bs2-api-url"_s, m_sim->apiUrl());
  setString(u"bs2-userid"_s, fixture::kAdmin);
  setString(u"bs2-password"_s,
            TCrypt::EncodePWDEx(fixture::kPassword, TCrypt::ProgramSecurityString(), 0, 5));
  setString(u"event_type_punches"_s, u"'4865','4867'"_s);
  setBool(u"device_"_s + fixture::kDeviceA, true);
  setBool(u"device_"_s + fixture::kDeviceB, true);
  setBool(u"device_"_s + fixture::kDeviceOff, true);
  setBool(u"device_"_s + fixture::kDeviceUnselected, false);
}

std::unique_ptr<TFMain> AppFixture::startWindow() {
  auto window = std::make_unique<TFMain>(seams());
  window->show();
  waitStarted(*window);
  return window;
}

std::unique_ptr<TFMain> AppFixture::viewerWindow() {
  startServer();
  provisionGoodConnection();
  auto window = startWindow();
  EXPECT_EQ(window->TC->currentWidget(), window->TI_Viewer);
  EXPECT_TRUE(m_sim->waitFor([&] { return m_sim->startedFeeds() == 1; }, 15000));
  m_sim->clearRequests();
  return window;
}

void AppFixture::waitLoginTest(TFMain &window) {
  ASSERT_TRUE(QTest::qWaitFor([&] { return AppConfigProbe(*window.FAppConfig).loginSettled(); }, 15000))
      << "the login test did not end";
}

void AppFixture::waitDevices(TFMain &window) {
  ASSERT_TRUE(QTest::qWaitFor([&] { return !MainProbe(window).devicesLoading(); }, 15000))
      << "the list did not come";
}

void AppFixture::waitViewerOpened(TFMain &window) {
  ASSERT_TRUE(QTest::qWaitFor([&] { return !MainProbe(window).viewerOpening(); }, 15000))
      << "the viewer did not open";
}

void AppFixture::waitStarted(TFMain &window) {
  // The window shows at once; the update check, the login test and the viewer's opening follow.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return MainProbe(window).isStarted() || window.FAppConfig->startAborted(); }, 15000))
      << "start-up did not end";
}

TAppSeams AppFixture::seams() {
  TAppSeams s;
  s.showMessage = [this](QWidget *, const QString &text) { m_messages.append(text); };
  s.openUrl = [this](const QUrl &link) {
    m_opened.push_back(link);
    return m_openWorks;
  };
  s.endProcess = [this](int) { ++m_processEnds; };
  s.now = [this] { return m_now; };
  // m_resetPeriod is the period at the default display time.
  s.displaySecond = m_resetPeriod / SettingsNames::DisplaySecondsRange.fallback;
  s.displayResetClock = m_resetClock;
  s.linkClock = m_linkClock;
  s.pongInterval = m_pongInterval;
  s.pongTimeout = m_pongTimeout;
  s.sessionCheckInterval = m_sessionCheck;
  s.punchLateAfter = m_lateAfter;
  s.recoveryTimeouts = m_recoveryTimeouts;
  s.viewerAfterIdle = m_viewerAfterIdle;
  s.localAddress = [] { return u"127.0.0.1"_s; };
  s.trustCertificate = [this](QWidget *, const QString &question,
                              const std::vector<std::pair<QString, QString>> &rows) {
    m_trustQuestions.push_back({question, rows});
    return m_trustAnswer;
  };
  return s;
}

void AppFixture::setString(const QString &name, const QString &value) {
  TAPIRegistry::SetString(AppIdentity().AppSettingsFolder, name, value);
}

void AppFixture::setBool(const QString &name, bool value) {
  TAPIRegistry::SetBool(AppIdentity().AppSettingsFolder, name, value);
}

QString AppFixture::getString(const QString &name) {
  return TAPIRegistry::GetString(AppIdentity().AppSettingsFolder, name);
}

std::optional<int> AppFixture::getInteger(const QString &name) {
  try {
    return TAPIRegistry::GetInteger(AppIdentity().AppSettingsFolder, name);
  } catch (const Exception &) {
    return std::nullopt;
  }
}

bool AppFixture::hasValue(const QString &name) {
  TAPIRegistry store(AppIdentity().AppSettingsFolder, true);
  return store.ValueExists(name);
}

QStringList AppFixture::requestLines() const {
  QStringList lines;
  for (const bs2sim::RecordedRequest &request : m_sim->requests())
    lines.append(QString::fromLatin1(request.method) + u" "_s + request.path);
  return lines;
}

void AppFixture::pushAndWait(TFMain &window, const QByteArray &message) {
  window.Memo1->show();
  const MainProbe probe(window);
  const int handled = probe.messagesHandled();
  if (message.startsWith('{'))
    m_sim->pushEvent(message);
  else
    m_sim->pushText(QString::fromUtf8(message));
  ASSERT_TRUE(QTest::qWaitFor([&] { return probe.messagesHandled() > handled; }, 5000))
      << "message not handled";
  EXPECT_TRUE(window.Memo1->isHidden());
}
