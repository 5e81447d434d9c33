#include "autostart/Autostart.h"

#include "autostart/RunKey.h"
#include "core/Exception.h"

#include <QCoreApplication>
#include <QDir>

using namespace Qt::StringLiterals;

namespace {

const std::wstring kValueName = L"Vistrel";

void raiseOn(const std::wstring &error) {
  if (!error.empty())
    throw Exception(QString::fromStdWString(error));
}

} // namespace

namespace autostart {

QString location() {
  return u"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\"_s +
         QString::fromStdWString(kValueName);
}

bool isOn() {
  const runkey::Read read = runkey::read(kValueName);
  raiseOn(read.error);
  return read.value.has_value();
}

void turnOn(const QString &program) {
  raiseOn(runkey::write(kValueName, runkey::commandLineOf(QDir::toNativeSeparators(program).toStdWString())));
}

void turnOff() { raiseOn(runkey::remove(kValueName)); }

QString programBesideThisOne() { return QCoreApplication::applicationDirPath() + u"/vistrel.exe"_s; }

} // namespace autostart
