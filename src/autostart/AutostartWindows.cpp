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

// An entry the user switched off in Task Manager stays listed but counts as off, like a desktop entry
// switched off by hand; turning it on switches it on again.
bool isOn() {
  const runkey::State state = runkey::state(kValueName);
  raiseOn(state.error);
  return state.on;
}

void turnOn(const QString &program) {
  raiseOn(
      runkey::turnOn(kValueName, runkey::commandLineOf(QDir::toNativeSeparators(program).toStdWString())));
}

void turnOff() { raiseOn(runkey::turnOff(kValueName)); }

QString programBesideThisOne() { return QCoreApplication::applicationDirPath() + u"/vistrel.exe"_s; }

} // namespace autostart
