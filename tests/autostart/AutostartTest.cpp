// Start with the session on Linux: the entry written and removed in a private home.
#include "autostart/Autostart.h"
#include "autostart/DesktopEntry.h"
#include "core/Exception.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class AutostartTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(m_home.isValid());
    m_oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", m_home.filePath(u"config"_s).toLocal8Bit());
  }
  void TearDown() override { qputenv("XDG_CONFIG_HOME", m_oldConfig); }

  QString entryPath() const {
    return m_home.filePath(u"config/autostart/"_s + QStringLiteral(VISTREL_APP_ID) + u".desktop"_s);
  }
  QByteArray entry() const {
    QFile file(entryPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  QTemporaryDir m_home;
  QByteArray m_oldConfig;
};

} // namespace

TEST_F(AutostartTest, OffUntilTurnedOnAndOffAgainAfterwards) {
  EXPECT_EQ(autostart::location(), entryPath());
  EXPECT_FALSE(autostart::isOn());
  autostart::turnOff(); // nothing to remove: no failure
  EXPECT_FALSE(autostart::isOn());

  // The folder does not exist yet: it is made.
  autostart::turnOn(u"/opt/My Apps/vistrel"_s);
  EXPECT_TRUE(autostart::isOn());
  EXPECT_EQ(entry(), autostart::desktopEntryText(u"/opt/My Apps/vistrel"_s).toUtf8());

  // On again with another path replaces the entry.
  autostart::turnOn(u"/usr/bin/vistrel"_s);
  EXPECT_EQ(entry(), autostart::desktopEntryText(u"/usr/bin/vistrel"_s).toUtf8());
  EXPECT_EQ(QDir(m_home.filePath(u"config/autostart"_s)).entryList(QDir::Files),
            QStringList{QStringLiteral(VISTREL_APP_ID) + u".desktop"_s});

  autostart::turnOff();
  EXPECT_FALSE(autostart::isOn());
  EXPECT_FALSE(QFile::exists(entryPath()));
}

TEST_F(AutostartTest, AnEntrySwitchedOffByHandCountsAsOff) {
  for (const QByteArray &line : {QByteArray("Hidden=true"), QByteArray("X-GNOME-Autostart-enabled=false")}) {
    SCOPED_TRACE(line.toStdString());
    ASSERT_TRUE(QDir().mkpath(m_home.filePath(u"config/autostart"_s)));
    QFile file(entryPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Desktop Entry]\nType=Application\nExec=vistrel\n" + line + "\n");
    file.close();
    EXPECT_FALSE(autostart::isOn());
  }
}

TEST_F(AutostartTest, AFolderThatCannotBeMadeIsAClearError) {
  // A file where the autostart folder belongs.
  ASSERT_TRUE(QDir().mkpath(m_home.filePath(u"config"_s)));
  QFile blocker(m_home.filePath(u"config/autostart"_s));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  try {
    autostart::turnOn(u"/usr/bin/vistrel"_s);
    FAIL() << "no error";
  } catch (const Exception &e) {
    EXPECT_EQ(e.message(), u"Cannot create the folder "_s + m_home.filePath(u"config/autostart"_s));
  }
  EXPECT_FALSE(autostart::isOn());
}
