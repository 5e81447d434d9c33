// export and import: the whole store through a JSON file, for setting up many desks alike.
#include "vistrel-settings/CommandLine.h"
#include "vistrel-settings/Commands.h"
#include "vistrel-settings/Console.h"
#include "vistrel-settings/StoreJson.h"
#include "vistrel-settings/SystemLayer.h"

#include "settings/AppIdentity.h"

#include <QFile>
#include <QSaveFile>

#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QString kStandardStream = u"-"_s;

QString onlyFile(const QStringList &arguments) {
  const QStringList files = positionalArguments(arguments);
  if (files.size() != 1 || files.first().isEmpty())
    throw UsageError(u"takes one FILE"_s);
  return files.first();
}

enum class Readers { Owner, Everyone };

void writeFile(const QString &path, const QByteArray &bytes, Readers readers = Readers::Owner) {
  if (path == kStandardStream) {
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    std::fflush(stdout);
    return;
  }
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly))
    throw Exception(path + u": "_s + file.errorString());
  // It holds the encoded password: owner only, like the store itself. A system-wide file holds
  // none, and every user's program reads it.
  QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
  if (readers == Readers::Everyone)
    permissions |= QFileDevice::ReadGroup | QFileDevice::ReadOther;
  if (!file.setPermissions(permissions))
    throw Exception(path + u": cannot restrict permissions: "_s + file.errorString());
  if (file.write(bytes) != bytes.size() || !file.commit())
    throw Exception(path + u": "_s + file.errorString());
}

QByteArray readFile(const QString &path) {
  QFile file;
  const bool opened = path == kStandardStream ? file.open(stdin, QIODevice::ReadOnly)
                                              : (file.setFileName(path), file.open(QIODevice::ReadOnly));
  if (!opened)
    throw Exception(path + u": "_s + file.errorString());
  QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError)
    throw Exception(path + u": "_s + file.errorString());
  return bytes;
}

// Writes every value, or, when one write fails, puts back what the earlier ones replaced.
void writeAll(TAPIRegistry &store, const std::vector<NewValue> &values,
              const std::vector<std::optional<StoredValue>> &before) {
  std::size_t written = 0;
  try {
    for (; written < values.size(); ++written)
      writeValue(store, values[written]);
  } catch (const Exception &e) {
    QStringList unrestored;
    for (std::size_t i = 0; i < written; ++i) {
      try {
        restoreValue(store, values[i].name, before[i]);
      } catch (const Exception &) {
        unrestored.append(values[i].name);
      }
    }
    if (unrestored.isEmpty())
      throw Exception(e.message() + u"; the values written before it were put back"_s);
    throw Exception(e.message() + u"; these could not be put back: "_s + unrestored.join(u", "_s));
  }
}

} // namespace

int runExport(const QStringList &arguments) {
  // --system and --with-desk are switches; the other option takes a value.
  QStringList rest;
  bool system = false;
  bool withDesk = false;
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    if (arguments[i] == u"--"_s) {
      rest += arguments.mid(i);
      break;
    }
    if (arguments[i] == u"--system"_s)
      system = true;
    else if (arguments[i] == u"--with-desk"_s)
      withDesk = true;
    else
      rest.append(arguments[i]);
  }
  QList<QPair<QString, QString>> options;
  const QStringList files = positionalArguments(rest, {u"--lock"_s}, &options);
  if (files.size() != 1 || files.first().isEmpty())
    throw UsageError(u"takes one FILE"_s);
  if (!options.isEmpty() && !system)
    throw UsageError(u"--lock goes with --system"_s);
  if (withDesk && system)
    throw UsageError(u"--with-desk does not go with --system: that file is for every desk"_s);
  const QString &path = files.first();
  QStringList locked;
  for (const auto &[option, name] : std::as_const(options)) {
    if (!SettingsNames::find(name))
      throw UsageError(u'"' + name +
                       u"\" is not a value the program knows (\"vistrel-settings list\" shows them)"_s);
    if (!locked.contains(name))
      locked.append(name);
  }

  TAPIRegistry store(AppIdentity().AppSettingsFolder, true);
  QStringList skipped, deskOwn;
  const QByteArray bytes = system ? storejson::exportSystem(store, locked, skipped)
                                  : storejson::exportStore(store, skipped, withDesk, deskOwn);
  for (const QString &reason : std::as_const(skipped))
    console::err(u"vistrel-settings export: left out "_s + reason);
  if (!deskOwn.isEmpty())
    console::err(u"vistrel-settings export: left out this desk's own "_s + deskOwn.join(u", "_s) +
                 u" (--with-desk keeps them)"_s);
  writeFile(path, bytes, system ? Readers::Everyone : Readers::Owner);
  return 0;
}

int runImport(const QStringList &arguments) {
  const QString path = onlyFile(arguments);
  QStringList faults;
  const std::vector<NewValue> values = storejson::parseImport(readFile(path), faults);

  TAPIRegistry store(AppIdentity().AppSettingsFolder, true);
  std::vector<std::optional<StoredValue>> before;
  if (faults.isEmpty()) {
    before.reserve(values.size());
    for (const NewValue &value : values) {
      before.push_back(readStored(store, value.name));
      // A value of a kind the tool cannot read could not be put back if a later write failed.
      if (before.back() && before.back()->type == TRegDataType::rdUnknown)
        faults.append(u'"' + value.name +
                      u"\" is stored with a kind the program does not read; unset it first"_s);
    }
  }
  if (!faults.isEmpty()) {
    for (const QString &fault : std::as_const(faults))
      console::err(u"vistrel-settings import: "_s + path + u": "_s + fault);
    throw Exception(u"nothing was written"_s);
  }
  writeAll(store, values, before);
  for (const NewValue &value : values)
    console::out(storedLine(value));
  if (values.empty())
    console::out(u"stored nothing: "_s + path + u" names no value"_s);
  const SystemLayer system;
  for (const NewValue &value : values) {
    if (const QString locked = system.lockWarning(value.name); !locked.isEmpty())
      console::err(u"vistrel-settings import: "_s + locked);
  }
  return 0;
}
