// autostart on, off and status, on the private XDG_CONFIG_HOME of the test.
#include "ToolFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

QStringList autostartEntries() {
  const QDir folder(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                    u"/autostart"_s);
  return folder.entryList({u"*.desktop"_s}, QDir::Files);
}

} // namespace

TEST_F(SettingsTool, AutostartWritesAndRemovesTheSessionEntry) {
  for (const QString &name : autostartEntries())
    QFile::remove(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/autostart/"_s +
                  name);
  EXPECT_EQ(run({u"autostart"_s}).out.trimmed(), u"off"_s);

  const ToolRun on = run({u"autostart"_s, u"on"_s});
  ASSERT_EQ(on.exitCode, 0) << on.err.toStdString();
  const QStringList entries = autostartEntries();
  ASSERT_EQ(entries.size(), 1);
  const QString entryPath = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                            u"/autostart/"_s + entries.first();
  EXPECT_EQ(on.out.trimmed(), u"on: "_s + entryPath);
  QFile entry(entryPath);
  ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
  // The program beside the tool, not the tool itself.
  const QString program = QFileInfo(QStringLiteral(VISTREL_SETTINGS_TOOL)).absolutePath() + u"/vistrel"_s;
  EXPECT_TRUE(QString::fromUtf8(entry.readAll()).contains(u"Exec="_s + program)) << entryPath.toStdString();
  EXPECT_EQ(run({u"autostart"_s, u"status"_s}).out.trimmed(), u"on: "_s + entryPath);

  EXPECT_EQ(run({u"autostart"_s, u"off"_s}).exitCode, 0);
  EXPECT_TRUE(autostartEntries().isEmpty());
  EXPECT_EQ(run({u"autostart"_s}).out.trimmed(), u"off"_s);
  // The settings store is not touched by any of it.
  EXPECT_TRUE(storeBytes().isEmpty());
}

TEST_F(SettingsTool, AutostartRefusesAnythingButOnOffOrStatus) {
  for (const QStringList &arguments :
       {QStringList{u"autostart"_s, u"yes"_s}, QStringList{u"autostart"_s, u"on"_s, u"off"_s}}) {
    const ToolRun result = run(arguments);
    EXPECT_EQ(result.exitCode, 2) << arguments.join(u' ').toStdString();
    EXPECT_TRUE(result.err.contains(u"takes on, off or status"_s)) << result.err.toStdString();
  }
}
