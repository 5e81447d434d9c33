// autostart on, off and status, on the private XDG_CONFIG_HOME of the test, with copies of the tool
// in folders of their own: beside the program, and where there is none.
#include "ToolFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

QString autostartFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/autostart"_s;
}

QStringList autostartEntries() { return QDir(autostartFolder()).entryList({u"*.desktop"_s}, QDir::Files); }

class Autostart : public SettingsTool {
protected:
  void SetUp() override {
    SettingsTool::SetUp();
    for (const QString &name : autostartEntries())
      QFile::remove(autostartFolder() + u'/' + name);
    ASSERT_TRUE(m_folder.isValid());
    ASSERT_TRUE(QFile::copy(QStringLiteral(VISTREL_SETTINGS_TOOL), tool()));
  }

  QString tool() const { return m_folder.filePath(u"vistrel-settings"_s); }
  QString program() const { return m_folder.filePath(u"vistrel"_s); }

  // A stand-in for the program beside the tool; only whether it is there matters.
  void placeProgram(bool executable) const {
    QFile file(program());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    file.close();
    QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (executable)
      permissions |= QFileDevice::ExeOwner;
    ASSERT_TRUE(file.setPermissions(permissions));
  }

  ToolRun autostart(const QStringList &arguments) const {
    return runTool(tool(), QStringList{u"autostart"_s} + arguments);
  }

  QTemporaryDir m_folder;
};

} // namespace

TEST_F(Autostart, WritesAndRemovesTheSessionEntry) {
  placeProgram(true);
  EXPECT_EQ(autostart({}).out.trimmed(), u"off"_s);

  const ToolRun on = autostart({u"on"_s});
  ASSERT_EQ(on.exitCode, 0) << on.err.toStdString();
  const QStringList entries = autostartEntries();
  ASSERT_EQ(entries.size(), 1);
  const QString entryPath = autostartFolder() + u'/' + entries.first();
  EXPECT_EQ(on.out.trimmed(), u"on: "_s + entryPath);
  QFile entry(entryPath);
  ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
  // The program beside the tool, not the tool itself; the session skips it once it is gone.
  const QString text = QString::fromUtf8(entry.readAll());
  EXPECT_TRUE(text.contains(u"\nExec="_s + program() + u'\n')) << text.toStdString();
  EXPECT_TRUE(text.contains(u"\nTryExec="_s + program() + u'\n')) << text.toStdString();
  EXPECT_EQ(autostart({u"status"_s}).out.trimmed(), u"on: "_s + entryPath);

  EXPECT_EQ(autostart({u"off"_s}).exitCode, 0);
  EXPECT_TRUE(autostartEntries().isEmpty());
  EXPECT_EQ(autostart({}).out.trimmed(), u"off"_s);
  // The settings store is not touched by any of it.
  EXPECT_TRUE(storeBytes().isEmpty());
}

TEST_F(Autostart, OnRefusesWhenTheProgramIsNotBesideTheTool) {
  const struct {
    const char *label;
    bool placed, executable;
  } cases[] = {{"no program", false, false}, {"not executable", true, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    QFile::remove(program());
    if (c.placed)
      placeProgram(c.executable);
    const ToolRun on = autostart({u"on"_s});
    EXPECT_EQ(on.exitCode, 1);
    EXPECT_TRUE(on.out.isEmpty()) << on.out.toStdString();
    EXPECT_TRUE(on.err.contains(u"the program is not at "_s + program() + u" (beside this tool)"_s))
        << on.err.toStdString();
    EXPECT_TRUE(on.err.contains(u"nothing was written"_s));
    EXPECT_TRUE(autostartEntries().isEmpty());
    EXPECT_EQ(autostart({}).out.trimmed(), u"off"_s);
  }
  // An entry already there is left as it was.
  placeProgram(true);
  ASSERT_EQ(autostart({u"on"_s}).exitCode, 0);
  QFile::remove(program());
  EXPECT_EQ(autostart({u"on"_s}).exitCode, 1);
  EXPECT_EQ(autostartEntries().size(), 1);
}

TEST_F(Autostart, RefusesAnythingButOnOffOrStatus) {
  for (const QStringList &arguments : {QStringList{u"yes"_s}, QStringList{u"on"_s, u"off"_s}}) {
    const ToolRun result = autostart(arguments);
    EXPECT_EQ(result.exitCode, 2) << arguments.join(u' ').toStdString();
    EXPECT_TRUE(result.err.contains(u"takes on, off or status"_s)) << result.err.toStdString();
  }
}
