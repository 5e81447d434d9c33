// set and unset: one value at a time, checked against the program's table of names and kinds.
#include "vistrel-settings/CommandLine.h"
#include "vistrel-settings/Commands.h"
#include "vistrel-settings/Console.h"
#include "vistrel-settings/SettingValue.h"
#include "vistrel-settings/SystemLayer.h"

#include "settings/AppIdentity.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

int runSet(const QStringList &arguments) {
  const QStringList given = positionalArguments(arguments);
  if (given.size() != 2)
    throw UsageError(u"takes a NAME and a VALUE"_s);
  // Checked before the store is opened: a wrong value touches nothing.
  const NewValue value = valueFromText(given[0], given[1]);
  TAPIRegistry store(AppIdentity().AppSettingsFolder, true);
  writeValue(store, value);
  console::out(storedLine(value));
  if (const QString locked = SystemLayer().lockWarning(value.name); !locked.isEmpty())
    console::err(u"vistrel-settings set: "_s + locked);
  // The viewer looks for each code in single quotes; without any, every punch is ignored.
  static const QRegularExpression quotedCode(u"'[0-9]+'"_s);
  if (value.name == SettingsNames::EventTypePunches && !value.text.isEmpty() &&
      !value.text.contains(quotedCode))
    console::err(u"vistrel-settings set: warning: no event type code in single quotes ('4865'), so the "
                 u"viewer accepts no punch; \"vistrel-settings punches CODE...\" writes the form for you"_s);
  return 0;
}

int runUnset(const QStringList &arguments) {
  const QStringList names = positionalArguments(arguments);
  if (names.size() != 1)
    throw UsageError(u"takes one NAME"_s);
  TAPIRegistry store(AppIdentity().AppSettingsFolder, true);
  // Any name, known or not: this is how a stray value is cleaned away.
  if (!store.DeleteValue(names.first()))
    console::err(u"vistrel-settings unset: \""_s + names.first() + u"\" was not set"_s);
  else
    console::out(u"removed "_s + names.first());
  return 0;
}
