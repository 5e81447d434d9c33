#include "ToolFixture.h"

#include "settings/AppIdentity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {
// Wide: many test processes share the machine.
constexpr int kProcessWait = 60000;
} // namespace

void SettingsTool::SetUp() {
  QFile::remove(storePath());
  QFile::remove(storePath() + u".lock"_s);
  QFile::remove(systemPath());
}

ToolRun SettingsTool::run(const QStringList &arguments, const QByteArray &input) {
  return runTool(QStringLiteral(VISTREL_SETTINGS_TOOL), arguments, input);
}

ToolRun SettingsTool::runTool(const QString &tool, const QStringList &arguments, const QByteArray &input) {
  QProcess process;
  process.start(tool, arguments);
  ToolRun result;
  if (!process.waitForStarted(kProcessWait)) {
    ADD_FAILURE() << "the tool did not start: " << process.errorString().toStdString();
    return result;
  }
  process.write(input);
  process.closeWriteChannel();
  if (!process.waitForFinished(kProcessWait)) {
    process.kill();
    process.waitForFinished(kProcessWait);
    ADD_FAILURE() << "the tool did not finish: " << arguments.join(u' ').toStdString();
    return result;
  }
  result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  result.out = QString::fromUtf8(process.readAllStandardOutput());
  result.err = QString::fromUtf8(process.readAllStandardError());
  return result;
}

QString SettingsTool::folder() { return AppIdentity().AppSettingsFolder; }

QString SettingsTool::storePath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' + folder() +
         u".json"_s;
}

QByteArray SettingsTool::storeBytes() {
  QFile file(storePath());
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TAPIRegistry SettingsTool::store() { return TAPIRegistry(folder(), true); }

QString SettingsTool::systemPath() {
  return QString::fromLocal8Bit(qgetenv("XDG_CONFIG_DIRS")) + u'/' + folder() + u".json"_s;
}

void SettingsTool::writeSystem(const QByteArray &json) {
  QDir().mkpath(QFileInfo(systemPath()).absolutePath());
  QFile::remove(systemPath());
  QFile file(systemPath());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(json);
}
