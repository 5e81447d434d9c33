// One copy per session: a later start of the built program brings the first to the front and
// ends, a lock left by a killed copy does not block, and a copy that does not answer is never
// joined by a second one.
#include "app/main/SingleInstance.h"
#include "ProgramProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using Outcome = startup::SingleInstance::Outcome;

// A private session: the runtime and settings folders of the program started by the test.
class SingleInstanceTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(m_session.isValid());
    m_oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    // sessionPaths() of this process and of the programs it starts name the same files.
    qputenv("XDG_RUNTIME_DIR", m_session.path().toLocal8Bit());
    m_paths = startup::SingleInstance::sessionPaths();
  }
  void TearDown() override { qputenv("XDG_RUNTIME_DIR", m_oldRuntime); }

  QProcessEnvironment environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_RUNTIME_DIR"_s, m_session.path());
    environment.insert(u"XDG_CONFIG_HOME"_s, m_session.filePath(u"config"_s));
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    return environment;
  }

  QTemporaryDir m_session;
  QByteArray m_oldRuntime;
  startup::SingleInstance::Paths m_paths;
};

} // namespace

TEST_F(SingleInstanceTest, ALaterStartBringsTheFirstToTheFrontAndEnds) {
  EXPECT_TRUE(m_paths.lockFile.startsWith(m_session.path()));
  startup::SingleInstance first(m_paths);
  ASSERT_EQ(first.start(), Outcome::First);
  QSignalSpy raised(&first, &startup::SingleInstance::raiseRequested);
  // Twice: the first copy keeps its lock and keeps listening after a hand-over.
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    ProgramProcess later(environment());
    later.start();
    ASSERT_TRUE(raised.wait(60000));
    ASSERT_TRUE(later.waitForEnd());
    EXPECT_EQ(later.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(later.process().exitCode(), 0);
    EXPECT_EQ(later.standardError(), QString());
    EXPECT_EQ(raised.count(), round);
  }
  EXPECT_TRUE(QFile::exists(m_paths.lockFile));
}

TEST_F(SingleInstanceTest, ALockLeftByAKilledCopyDoesNotBlock) {
  {
    ProgramProcess killed(environment());
    killed.start();
    // The program holds the lock and listens once its socket is there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(m_paths.serverName); }, 60000));
    killed.process().kill();
    ASSERT_TRUE(killed.waitForEnd());
  }
  ASSERT_TRUE(QFile::exists(m_paths.lockFile)); // left behind, naming a process that is gone
  ASSERT_TRUE(QFile::exists(m_paths.serverName));

  startup::SingleInstance next(m_paths);
  ASSERT_EQ(next.start(), Outcome::First);
  // And it takes requests on the socket path the killed copy left.
  QSignalSpy raised(&next, &startup::SingleInstance::raiseRequested);
  ProgramProcess later(environment());
  later.start();
  ASSERT_TRUE(raised.wait(60000));
  ASSERT_TRUE(later.waitForEnd());
  EXPECT_EQ(later.process().exitCode(), 0);
}

TEST_F(SingleInstanceTest, ARunningCopyThatDoesNotAnswerIsNotJoinedByASecond) {
  // This process plays the running copy: it holds the lock, and either takes no requests at all
  // or accepts them without ever answering (busy). The later start is this process's own, with a
  // short wait for the answer (the program's is 10 s).
  QLockFile held(m_paths.lockFile);
  ASSERT_TRUE(held.tryLock(0));
  struct Case {
    const char *label;
    bool listening;
    int exitCode;
    QString error;
  };
  const Case cases[] = {
      {"no server", false, 1, u"runs but takes no requests"_s},
      {"busy server", true, 0, u"has not answered yet"_s},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    QLocalServer server;
    if (c.listening) {
      ASSERT_TRUE(server.listen(m_paths.serverName));
    }
    startup::SingleInstance later(m_paths);
    EXPECT_EQ(startup::claimOrHandOver(later, std::chrono::milliseconds(300)),
              std::optional<int>(c.exitCode));
    EXPECT_TRUE(later.errorString().contains(c.error)) << later.errorString().toStdString();
    if (c.listening) {
      ASSERT_TRUE(server.waitForNewConnection(5000) || server.hasPendingConnections());
      QLocalSocket *request = server.nextPendingConnection();
      ASSERT_NE(request, nullptr);
      if (request->bytesAvailable() < 6)
        request->waitForReadyRead(5000);
      EXPECT_EQ(request->readAll(), QByteArray("raise\n"));
    }
    // It never took the lock for itself.
    qint64 pid = 0;
    ASSERT_TRUE(held.getLockInfo(&pid, nullptr, nullptr));
    EXPECT_EQ(pid, QCoreApplication::applicationPid());
  }
}

TEST_F(SingleInstanceTest, OnlyTheRequestLineBringsItToTheFront) {
  startup::SingleInstance first(m_paths);
  ASSERT_EQ(first.start(), Outcome::First);
  QSignalSpy raised(&first, &startup::SingleInstance::raiseRequested);
  for (const QByteArray &text : {QByteArray("hello\n"), QByteArray("raise now please, and more")}) {
    SCOPED_TRACE(text.toStdString());
    QLocalSocket client;
    QSignalSpy closed(&client, &QLocalSocket::disconnected);
    client.connectToServer(m_paths.serverName);
    ASSERT_TRUE(client.waitForConnected(30000));
    client.write(text);
    // The first copy closes the connection after anything that is not the request.
    ASSERT_TRUE(closed.wait(30000));
    EXPECT_EQ(client.readAll(), QByteArray());
  }
  EXPECT_EQ(raised.count(), 0);
  // Still there for the real request.
  QLocalSocket client;
  client.connectToServer(m_paths.serverName);
  ASSERT_TRUE(client.waitForConnected(30000));
  client.write("raise\n");
  ASSERT_TRUE(raised.wait(30000));
  ASSERT_TRUE(client.bytesAvailable() > 0 || client.waitForReadyRead(30000));
  EXPECT_EQ(client.readAll(), QByteArray("ok\n"));
}

TEST_F(SingleInstanceTest, ARequestBeforeTheWindowIsConnectedIsDeliveredToIt) {
  startup::SingleInstance first(m_paths);
  ASSERT_EQ(first.start(), Outcome::First);
  // Nothing is connected yet, as while the window is still being made.
  QLocalSocket client;
  client.connectToServer(m_paths.serverName);
  ASSERT_TRUE(client.waitForConnected(30000));
  client.write("raise\n");
  // Both ends are in this process: the event loop runs the first copy's side.
  ASSERT_TRUE(QTest::qWaitFor([&] { return client.bytesAvailable() >= 3; }, 30000));
  EXPECT_EQ(client.readAll(), QByteArray("ok\n"));

  QSignalSpy raised(&first, &startup::SingleInstance::raiseRequested);
  ASSERT_TRUE(raised.wait(30000));
  // Once only: a second connection gets nothing of it.
  QSignalSpy later(&first, &startup::SingleInstance::raiseRequested);
  QCoreApplication::processEvents();
  EXPECT_EQ(later.count(), 0);
  EXPECT_EQ(raised.count(), 1);
}

TEST_F(SingleInstanceTest, WithoutASessionFolderTheProgramRunsUnguarded) {
  startup::SingleInstance guard(
      {m_session.filePath(u"gone/vistrel.lock"_s), m_session.filePath(u"gone/s"_s)});
  EXPECT_EQ(startup::claimOrHandOver(guard), std::nullopt);
  EXPECT_TRUE(guard.errorString().contains(u"gone/vistrel.lock"_s));
}
