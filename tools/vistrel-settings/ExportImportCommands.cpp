// export and import: the whole store through a JSON file, for setting up many desks alike.
#include "vistrel-settings/CommandLine.h"
#include "vistrel-settings/Commands.h"
#include "vistrel-settings/Console.h"
#include "vistrel-settings/StoreJson.h"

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

void writeFile(const QString &path, const QByteArray &bytes) {
  if (path == kStandardStream) {
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    std::fflush(stdout);
    return;
  }
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly))
    throw Exception(path + u": "_s + file.errorString());
  // It holds the encoded password: owner only, like the store itself.
  if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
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
  QStringList rest = arguments;
  const bool withDesk = takeFlag(rest, u"--with-desk"_s);
  const QString path = onlyFile(rest);
  TAPIRegistry store(AppIdentity().AppSettingsFolder, true);
  QStringList skipped, deskOwn;
  const QByteArray bytes = storejson::exportStore(store, skipped, withDesk, deskOwn);
  for (const QString &reason : std::as_const(skipped))
    console::err(u"vistrel-settings export: left out "_s + reason);
  if (!deskOwn.isEmpty())
    console::err(u"vistrel-settings export: left out this desk's own "_s + deskOwn.join(u", "_s) +
                 u" (--with-desk keeps them)"_s);
  writeFile(path, bytes);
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
  return 0;
}
