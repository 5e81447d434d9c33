// list and get: what the store holds, the password only as set or unset.
#include "vistrel-settings/CommandLine.h"
#include "vistrel-settings/Commands.h"
#include "vistrel-settings/Console.h"
#include "vistrel-settings/SettingValue.h"
#include "vistrel-settings/SystemLayer.h"

#include "settings/AppIdentity.h"
#include "settings/SettingsLayers.h"
#include "json/JsonValue.h"

#include <vector>

using namespace Qt::StringLiterals;

namespace {

struct Row {
  QString name, kind, value, note;
};

// How list shows a value: strings quoted so that an empty one and blanks show.
QString shownValue(const std::optional<StoredValue> &value) {
  if (!value)
    return u"unset"_s;
  if (value->name == SettingsNames::Password)
    return u"set"_s;
  switch (value->type) {
  case TRegDataType::rdString:
    return u'"' + json::escape(value->text) + u'"';
  case TRegDataType::rdInteger:
    return QString::number(value->number);
  case TRegDataType::rdUnknown:
    break;
  }
  return u"(a kind the program does not read)"_s;
}

Row rowFor(const std::optional<StoredValue> &value, const QString &name, const SettingsNames::Entry *entry) {
  Row row{name,
          entry   ? kindWord(entry->kind)
          : value ? storedKindWord(value->type)
                  : storedKindWord(TRegDataType::rdUnknown),
          shownValue(value),
          {}};
  if (!entry)
    row.note = u"not a value the program knows"_s;
  else if (value && !storedAs(*value, entry->kind))
    row.note = u"stored as "_s + storedKindWord(value->type) + u": the program cannot read it"_s;
  return row;
}

// The value the program reads for name, and where it comes from (SettingsLayers.h).
Row layeredRow(TAPIRegistry &store, const SystemLayer &system, const QString &name,
               const SettingsNames::Entry *entry) {
  const std::optional<StoredValue> user = readStored(store, name);
  const std::optional<StoredValue> wide = system.value(name);
  const bool locked = system.isLocked(name);
  const TSettingOrigin origin = settingOrigin(user.has_value(), wide.has_value(), locked);
  Row row = rowFor(origin == TSettingOrigin::User ? user : wide, name, entry);
  QString from;
  switch (origin) {
  case TSettingOrigin::System:
    from = u"system-wide"_s;
    break;
  case TSettingOrigin::Locked:
    from = u"system-wide, locked"_s;
    break;
  case TSettingOrigin::None:
    if (locked)
      from = u"locked by the system-wide settings to the program's default"_s;
    break;
  case TSettingOrigin::User:
    if (wide)
      from = u"yours; the system-wide default is "_s + shownValue(wide);
    break;
  }
  if (locked && user)
    from += u"; yours, "_s + shownValue(user) + u", is not used"_s;
  if (!from.isEmpty())
    row.note = row.note.isEmpty() ? from : from + u"; "_s + row.note;
  return row;
}

} // namespace

int runList(const QStringList &arguments) {
  if (!positionalArguments(arguments).isEmpty())
    throw UsageError(u"takes no arguments"_s);
  const SystemLayer system;
  TAPIRegistry store(AppIdentity().AppSettingsFolder, true);
  QStringList stored = store.GetValueNames();
  for (const QString &name : system.names()) {
    if (!stored.contains(name))
      stored.append(name); // the system-wide ones after the user's, as the program reads them
  }

  std::vector<Row> rows;
  for (const SettingsNames::Entry &entry : SettingsNames::all()) {
    if (entry.isPrefix) {
      for (const QString &name : stored) {
        if (SettingsNames::find(name) == &entry)
          rows.push_back(layeredRow(store, system, name, &entry));
      }
    } else {
      rows.push_back(layeredRow(store, system, entry.name, &entry));
    }
  }
  for (const QString &name : stored) {
    if (SettingsNames::find(name))
      continue;
    // Gone since the names were listed (another writer): nothing to show.
    if (readStored(store, name) || system.value(name))
      rows.push_back(layeredRow(store, system, name, nullptr));
  }

  qsizetype nameWidth = 0, kindWidth = 0;
  for (const Row &row : rows) {
    nameWidth = std::max(nameWidth, row.name.size());
    kindWidth = std::max(kindWidth, row.kind.size());
  }
  for (const Row &row : rows) {
    QString line = row.name.leftJustified(nameWidth + 2) + row.kind.leftJustified(kindWidth + 2) + row.value;
    if (!row.note.isEmpty())
      line += u"  ("_s + row.note + u')';
    console::out(line);
  }
  if (!system.failure().isEmpty()) {
    console::err(
        u"vistrel-settings list: the system-wide settings cannot be read, so only yours are shown: "_s +
        system.failure());
    return kExitFailed;
  }
  if (system.exists())
    console::out(u"\nSystem-wide settings: "_s + system.where());
  return 0;
}

int runGet(const QStringList &arguments) {
  const QStringList names = positionalArguments(arguments);
  if (names.size() != 1)
    throw UsageError(u"takes one NAME"_s);
  const QString &name = names.first();
  TAPIRegistry store(AppIdentity().AppSettingsFolder, true);
  const std::optional<StoredValue> value = readStored(store, name);
  if (name == SettingsNames::Password) {
    console::out(value ? u"set"_s : u"unset"_s);
    return value ? 0 : kExitFailed;
  }
  if (!value) {
    console::err(u"vistrel-settings get: \""_s + name + u"\" is not set"_s);
    return kExitFailed;
  }
  switch (value->type) {
  case TRegDataType::rdString:
    console::out(value->text);
    return 0;
  case TRegDataType::rdInteger:
    console::out(QString::number(value->number));
    return 0;
  case TRegDataType::rdUnknown:
    break;
  }
  throw Exception(u'"' + name + u"\" is stored with a kind the program does not read"_s);
}
