#include "ServerToolFixture.h"

#include "settings/AppIdentity.h"
#include "settings/Crypt.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {
// Wide: many test processes share the machine.
constexpr int kProcessWait = 60000;

QString storePath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' +
         AppIdentity().AppSettingsFolder + u".json"_s;
}
} // namespace

void ServerTool::SetUp() {
  QFile::remove(storePath());
  QFile::remove(storePath() + u".lock"_s);
  sim.setAdminCredentials(u"admin"_s, kAdminPassword);
  sim.start();
}

QStringList ServerTool::login() const { return {u"--url"_s, sim.apiUrl(), u"--user"_s, u"admin"_s}; }

QProcessEnvironment ServerTool::cleanEnvironment() {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove(u"VISTREL_PASSWORD"_s);
  return environment;
}

QProcessEnvironment ServerTool::withPassword() const {
  QProcessEnvironment environment = cleanEnvironment();
  environment.insert(u"VISTREL_PASSWORD"_s, kAdminPassword);
  return environment;
}

ToolRun ServerTool::run(const QStringList &arguments, const QByteArray &input) {
  return runRaw(login() + arguments, input, withPassword());
}

ToolRun ServerTool::runRaw(const QStringList &arguments, const QByteArray &input,
                           const QProcessEnvironment &environment) {
  QProcess process;
  process.setProcessEnvironment(environment);
  process.start(QStringLiteral(VISTREL_SERVER_TOOL), arguments);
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

void ServerTool::storeConnection(const QString &url, const QString &password) {
  TAPIRegistry reg = store();
  reg.WriteString(u"bs2-api-url"_s, url);
  reg.WriteString(u"bs2-userid"_s, u"admin"_s);
  reg.WriteString(u"bs2-password"_s, TCrypt::EncodePWDEx(password, TCrypt::ProgramSecurityString(), 0, 5));
}

TAPIRegistry ServerTool::store() { return TAPIRegistry(AppIdentity().AppSettingsFolder, true); }

QString ServerTool::testCertificate(const char *name) {
  return QStringLiteral(VISTREL_TEST_CERTS "/") + QLatin1String(name);
}

QList<bs2sim::RecordedRequest> ServerTool::requestsTo(const QByteArray &method, const QString &path) const {
  QList<bs2sim::RecordedRequest> found;
  for (const bs2sim::RecordedRequest &r : sim.requests()) {
    if (r.method == method && r.path == path)
      found.append(r);
  }
  return found;
}
