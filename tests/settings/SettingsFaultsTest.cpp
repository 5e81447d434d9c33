// The store under faults: a write the disk cannot hold, text the server sends, writers killed while
// they hold the lock or while they write the temporary copy.
#include "SettingsTestSupport.h"
#include "settings/APIRegistry.h"
#include "settings/FileSettingsBackend.h"
#include "json/JsonValue.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

class SettingsFaults : public ::testing::Test {
protected:
  void SetUp() override {
    QFile::remove(settingsFilePath());
    QFile::remove(lockPath());
  }
  void TearDown() override { TFileSettingsBackend::setLockTimes(kProgramLockTimes); }
  static constexpr TFileSettingsBackend::LockTimes kProgramLockTimes{}; // the program's
  static QString lockPath() { return settingsFilePath() + u".lock"_s; }
  static QStringList temporaryCopies() {
    const QFileInfo store(settingsFilePath());
    QStringList names = QDir(store.absolutePath()).entryList({store.fileName() + u".*"_s}, QDir::Files);
    names.removeAll(store.fileName() + u".lock"_s);
    return names;
  }
};

template <typename F> QString messageOf(F &&f) {
  try {
    f();
  } catch (const Exception &e) {
    return e.message();
  }
  return u"(no error)"_s;
}

// While alive, no file of this process may grow past `bytes`; a write beyond fails with EFBIG (as on
// a full disk) instead of raising SIGXFSZ.
class FileSizeLimit {
public:
  explicit FileSizeLimit(rlim_t bytes) {
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &m_old);
    rlimit limited = m_old;
    limited.rlim_cur = bytes;
    m_ok = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &m_old);
    std::signal(SIGXFSZ, m_oldHandler);
  }
  bool ok() const { return m_ok; }

private:
  rlimit m_old{};
  void (*m_oldHandler)(int) = nullptr;
  bool m_ok = false;
};

TEST_F(SettingsFaults, WriteTheDiskCannotHoldFailsAndKeepsTheOldFile) {
  for (int i = 0; i < 100; ++i)
    TAPIRegistry::SetString(kTestFolder, u"member_"_s + QString::number(i),
                            u"value number "_s + QString::number(i));
  const QByteArray before = readAllBytes(settingsFilePath());
  const QString big(6 * 1024, u'x');
  ASSERT_GT(before.size() + big.size(), 8192);

  // Room for the lock file, and for part of the new copy: in, after and beyond the first block.
  for (rlim_t room : {rlim_t{1024}, rlim_t{4096}, rlim_t{8192}}) {
    SCOPED_TRACE(room);
    QString message;
    {
      FileSizeLimit limit(room);
      ASSERT_TRUE(limit.ok());
      message = messageOf([&] { TAPIRegistry::SetString(kTestFolder, u"big"_s, big); });
    }
    EXPECT_TRUE(message.startsWith(u"Failed to set data for 'big' ("_s)) << message.toStdString();
    EXPECT_TRUE(message.contains(settingsFilePath())) << message.toStdString();
    // The cause in the system's words, as a full disk says "No space left on device".
    EXPECT_TRUE(message.contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << message.toStdString();
    EXPECT_EQ(readAllBytes(settingsFilePath()), before);
    EXPECT_EQ(temporaryCopies(), QStringList());
    EXPECT_EQ(TAPIRegistry::GetString(kTestFolder, u"member_99"_s), u"value number 99"_s);
    EXPECT_FALSE(TAPIRegistry(kTestFolder, false).ValueExists(u"big"_s));
  }
  TAPIRegistry::SetString(kTestFolder, u"big"_s, big); // with room again
  EXPECT_EQ(TAPIRegistry::GetString(kTestFolder, u"big"_s), big);
}

TEST_F(SettingsFaults, ControlCharactersFromTheServerSurviveLaterWrites) {
  // The server's version text is stored, then re-written by a later write of the window's position,
  // whose new length moves it in the file. The prefix puts the character in every lane of a 16-byte
  // block scan, the shift moves the text against the blocks between writing and reading.
  for (char16_t code : {u'\x01', u'\x1a', u'\x1f'}) {
    for (int prefix = 0; prefix < 16; ++prefix) {
      for (int shift = 0; shift < 9; ++shift) {
        SCOPED_TRACE(testing::Message() << "code " << int(code) << " after " << prefix << " shift " << shift);
        const QString version = u"2.8."_s + QString(prefix, u'9') + QChar(code) + QString(24, u'x');
        TAPIRegistry::SetInteger(kTestFolder, u"Left"_s, 1);
        TAPIRegistry::SetString(kTestFolder, u"info_biostar_version"_s, version);
        TAPIRegistry::SetInteger(kTestFolder, u"Left"_s, QString(shift + 1, u'7').toInt());
        ASSERT_EQ(messageOf([] { TAPIRegistry reg(kTestFolder, false); }), u"(no error)"_s);
        ASSERT_EQ(TAPIRegistry::GetString(kTestFolder, u"info_biostar_version"_s), version);
      }
    }
  }
}

TEST_F(SettingsFaults, EmptyOrUnreadableLockFileIsTakenOver) {
  // A short grace of the same kind as the program's.
  TFileSettingsBackend::setLockTimes({kProgramLockTimes.wait, std::chrono::milliseconds(50)});
  TAPIRegistry::SetString(kTestFolder, u"bs2-userid"_s, u"admin"_s);
  // Empty: its writer was killed between creating the file and filling it.
  for (const QByteArray &contents : {QByteArray(), QByteArray("not a lock file\n"), QByteArray("\n\n\n")}) {
    SCOPED_TRACE(contents.toStdString());
    writeAllBytes(lockPath(), contents);
    EXPECT_EQ(messageOf([] { TAPIRegistry::SetString(kTestFolder, u"language"_s, u"CAT"_s); }),
              u"(no error)"_s);
    EXPECT_EQ(TAPIRegistry::GetString(kTestFolder, u"language"_s), u"CAT"_s);
    EXPECT_EQ(TAPIRegistry::GetString(kTestFolder, u"bs2-userid"_s), u"admin"_s);
    EXPECT_FALSE(QFileInfo::exists(lockPath()));
  }
}

// A second process of this executable holding the store's lock until told to go (or killed).
class LockHolder {
public:
  LockHolder() {
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(testExecutable(), {u"--hold-lock"_s, settingsFilePath() + u".lock"_s});
  }
  ~LockHolder() {
    if (m_process.state() != QProcess::NotRunning) {
      m_process.kill();
      m_process.waitForFinished(30000);
    }
  }
  bool holding() {
    while (!m_process.canReadLine())
      if (!m_process.waitForReadyRead(30000))
        return false;
    return m_process.readLine() == "locked\n";
  }
  void kill() {
    m_process.kill();
    m_process.waitForFinished(30000);
  }
  bool release() {
    m_process.write("\n");
    return m_process.waitForFinished(30000) && m_process.exitCode() == 0;
  }

private:
  QProcess m_process;
};

TEST_F(SettingsFaults, LockOfAKilledProcessIsTakenOver) {
  TAPIRegistry::SetString(kTestFolder, u"bs2-userid"_s, u"admin"_s);
  LockHolder holder;
  ASSERT_TRUE(holder.holding());
  holder.kill();
  ASSERT_TRUE(QFileInfo::exists(lockPath()));
  EXPECT_EQ(messageOf([] { TAPIRegistry::SetString(kTestFolder, u"language"_s, u"ESP"_s); }),
            u"(no error)"_s);
  EXPECT_EQ(TAPIRegistry::GetString(kTestFolder, u"language"_s), u"ESP"_s);
}

TEST_F(SettingsFaults, LiveHolderIsWaitedForAndNeverRobbed) {
  TAPIRegistry::SetString(kTestFolder, u"bs2-userid"_s, u"admin"_s);
  LockHolder holder;
  ASSERT_TRUE(holder.holding());
  const QByteArray lock = readAllBytes(lockPath());
  ASSERT_FALSE(lock.isEmpty());
  // A short wait of the same kind as the program's.
  constexpr std::chrono::milliseconds kWait{300};
  TFileSettingsBackend::setLockTimes({kWait, kProgramLockTimes.unreadableGrace});
  // The full wait passes without the lock; the holder's lock file stays as it wrote it.
  QElapsedTimer waited;
  waited.start();
  const QString message = messageOf([] { TAPIRegistry::SetString(kTestFolder, u"language"_s, u"ENG"_s); });
  EXPECT_GE(waited.elapsed(), kWait.count());
  EXPECT_TRUE(message.contains(u"still locked by another process"_s)) << message.toStdString();
  EXPECT_EQ(readAllBytes(lockPath()), lock);
  EXPECT_EQ(TAPIRegistry::GetString(kTestFolder, u"language"_s), QString());

  ASSERT_TRUE(holder.release());
  TAPIRegistry::SetString(kTestFolder, u"language"_s, u"ENG"_s);
  EXPECT_EQ(TAPIRegistry::GetString(kTestFolder, u"language"_s), u"ENG"_s);
}

TEST_F(SettingsFaults, OldTemporaryCopiesOfTheStoreGoOnTheNextWrite) {
  TAPIRegistry::SetString(kTestFolder, u"bs2-password"_s, u"Xq9K+7/aBd"_s);
  const QString dir = QFileInfo(settingsFilePath()).absolutePath() + u'/';
  const QDateTime old = QDateTime::currentDateTimeUtc().addSecs(-120);
  struct Planted {
    QString name;
    bool old;
    bool goes;
  };
  const Planted planted[] = {
      {u"BS2_Vistrel.json.Ab12Cd"_s, true, true},   {u"BS2_Vistrel.json.zzzzzz"_s, true, true},
      {u"BS2_Vistrel.json.Fresh1"_s, false, false}, // a live writer's, perhaps
      {u"BS2_Vistrel.json.bak"_s, true, false},     {u"BS2_Vistrel.json.Ab12Cd.x"_s, true, false},
      {u"BS2_Vistrel.json.Ab-2Cd"_s, true, false},  {u"Other.json.Ab12Cd"_s, true, false},
  };
  for (const Planted &p : planted) {
    writeAllBytes(dir + p.name, "{\"bs2-password\":\"Xq9K+7/aBd\"}\n");
    if (p.old) {
      QFile file(dir + p.name);
      ASSERT_TRUE(file.open(QIODevice::ReadWrite));
      ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
    }
  }
  TAPIRegistry::SetString(kTestFolder, u"language"_s, u"CAT"_s);
  for (const Planted &p : planted) {
    EXPECT_EQ(QFileInfo::exists(dir + p.name), !p.goes) << p.name.toStdString();
    QFile::remove(dir + p.name);
  }
  EXPECT_EQ(TAPIRegistry::GetString(kTestFolder, u"bs2-password"_s), u"Xq9K+7/aBd"_s);
}

} // namespace
