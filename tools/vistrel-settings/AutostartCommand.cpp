// autostart: whether the program starts with the current user's desktop session.
#include "vistrel-settings/CommandLine.h"
#include "vistrel-settings/Commands.h"
#include "vistrel-settings/Console.h"

#include "autostart/Autostart.h"
#include "core/Exception.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

int runAutostart(const QStringList &arguments) {
  const QStringList given = positionalArguments(arguments);
  const QString what = given.value(0, u"status"_s);
  if (given.size() > 1 || (what != u"on"_s && what != u"off"_s && what != u"status"_s))
    throw UsageError(u"takes on, off or status"_s);
  if (what == u"on"_s) {
    // An entry for a program that is not there would start nothing at every log-in.
    const QString program = autostart::programBesideThisOne();
    const QFileInfo found(program);
    if (!found.isFile() || !found.isExecutable())
      throw Exception(u"the program is not at "_s + program +
                      u" (beside this tool), so nothing would start; nothing was written"_s);
    autostart::turnOn(program);
    console::out(u"on: "_s + autostart::location());
  } else if (what == u"off"_s) {
    autostart::turnOff();
    console::out(u"off"_s);
  } else {
    console::out(autostart::isOn() ? u"on: "_s + autostart::location() : u"off"_s);
  }
  return 0;
}
