// The session's end as the program sees it: SIGTERM (and SIGHUP) close the window normally, so
// the window's geometry is stored as at an operator's close.
#include "ProgramProcess.h"
#include "app/main/SingleInstance.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

class EndRequestTest : public ::testing::TestWithParam<int> {
protected:
  void SetUp() override {
    ASSERT_TRUE(m_session.isValid());
    m_oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", m_session.path().toLocal8Bit());
  }
  void TearDown() override { qputenv("XDG_RUNTIME_DIR", m_oldRuntime); }

  QProcessEnvironment environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_RUNTIME_DIR"_s, m_session.path());
    environment.insert(u"XDG_CONFIG_HOME"_s, m_session.filePath(u"config"_s));
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    return environment;
  }
  QString settingsFile() const { return m_session.filePath(u"config/BS2_Vistrel.json"_s); }

  QTemporaryDir m_session;
  QByteArray m_oldRuntime;
};

} // namespace

TEST_P(EndRequestTest, ClosesTheWindowNormallyAndStoresItsGeometry) {
  ProgramProcess program(environment());
  program.start();
  // The program is up once it listens for later starts (its handler is in place before that).
  const QString listening = startup::SingleInstance::sessionPaths().serverName;
  ASSERT_TRUE(listening.startsWith(m_session.path()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(listening); }, 60000));
  ASSERT_EQ(::kill(static_cast<pid_t>(program.process().processId()), GetParam()), 0);
  ASSERT_TRUE(program.waitForEnd());
  EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit) << program.standardError().toStdString();
  EXPECT_EQ(program.process().exitCode(), 0);

  QFile stored(settingsFile());
  ASSERT_TRUE(stored.open(QIODevice::ReadOnly)) << settingsFile().toStdString();
  const QByteArray text = stored.readAll();
  for (const char *name : {"Left", "Top", "Width", "Height", "WindowState"}) {
    QByteArray key("\"");
    key.append(name).append('"');
    EXPECT_TRUE(text.contains(key)) << name << " missing from " << text.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, EndRequestTest, ::testing::Values(SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int> &info) {
                           return info.param == SIGTERM ? std::string("Sigterm") : std::string("Sighup");
                         });
