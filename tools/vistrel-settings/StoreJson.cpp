#include "vistrel-settings/StoreJson.h"

#include "core/Exception.h"

#include <QSet>

using namespace Qt::StringLiterals;
using SettingsNames::Kind;

namespace storejson {

namespace {

QString quoted(const QString &text) { return u'"' + json::escape(text) + u'"'; }

struct KnownValue {
  StoredValue value;
  const SettingsNames::Entry *entry;
};

// A stored value the program knows, stored as it reads it; nothing (and a line in skipped, unless
// another writer removed it meanwhile) otherwise.
std::optional<KnownValue> readKnown(TAPIRegistry &store, const QString &name, QStringList &skipped) {
  std::optional<StoredValue> value = readStored(store, name);
  if (!value)
    return std::nullopt;
  const SettingsNames::Entry *entry = SettingsNames::find(name);
  if (!entry) {
    skipped.append(u'"' + name + u"\": not a value the program knows"_s);
    return std::nullopt;
  }
  if (!storedAs(*value, entry->kind)) {
    skipped.append(u'"' + name + u"\": stored as "_s + storedKindWord(value->type) + u", read as "_s +
                   kindWord(entry->kind));
    return std::nullopt;
  }
  return KnownValue{std::move(*value), entry};
}

} // namespace

QByteArray exportStore(TAPIRegistry &store, QStringList &skipped, bool withDesk, QStringList &deskOwn) {
  QStringList members;
  for (const QString &name : store.GetValueNames()) {
    if (!withDesk && SettingsNames::belongsToOneDesk(name)) {
      deskOwn.append(name);
      continue;
    }
    const std::optional<KnownValue> known = readKnown(store, name, skipped);
    if (!known)
      continue;
    const StoredValue *value = &known->value;
    const SettingsNames::Entry *entry = known->entry;
    QString json;
    switch (entry->kind) {
    case Kind::String:
      json = quoted(value->text);
      break;
    case Kind::Integer:
      json = QString::number(value->number);
      break;
    case Kind::Boolean:
      json = value->number != 0 ? u"true"_s : u"false"_s;
      break;
    }
    members.append(u"  "_s + quoted(name) + u": "_s + json);
  }
  if (members.isEmpty())
    return QByteArrayLiteral("{}\n");
  return (u"{\n"_s + members.join(u",\n"_s) + u"\n}\n"_s).toUtf8();
}

QByteArray exportSystem(TAPIRegistry &store, const QStringList &locked, QStringList &skipped) {
  QStringList members;
  for (const QString &name : store.GetValueNames()) {
    const std::optional<KnownValue> known = readKnown(store, name, skipped);
    if (!known)
      continue;
    const StoredValue *value = &known->value;
    const SettingsNames::Entry *entry = known->entry;
    if (name == SettingsNames::Password) {
      skipped.append(u'"' + name +
                     u"\": every user can read a system-wide file; set it for each user with set-password"_s);
      continue;
    }
    if (SettingsNames::belongsToOneDesk(name)) {
      skipped.append(u'"' + name + u"\": it belongs to this desk"_s);
      continue;
    }
    const QString json = entry->kind == Kind::String ? quoted(value->text) : QString::number(value->number);
    members.append(u"  "_s + quoted(name) + u": "_s + json);
  }
  if (!locked.isEmpty()) {
    QStringList names;
    for (const QString &name : locked)
      names.append(quoted(name));
    members.append(u"  "_s + quoted(SettingsNames::SystemLocked) + u": ["_s + names.join(u", "_s) + u']');
  }
  if (members.isEmpty())
    return QByteArrayLiteral("{}\n");
  return (u"{\n"_s + members.join(u",\n"_s) + u"\n}\n"_s).toUtf8();
}

std::vector<NewValue> parseImport(const QByteArray &bytes, QStringList &faults) {
  QByteArrayView text(bytes);
  if (text.startsWith("\xEF\xBB\xBF")) // a byte-order mark some editors add
    text = text.sliced(3);
  std::optional<json::Value> root;
  try {
    root = json::Value::parse(text);
  } catch (const json::ParseError &e) {
    faults.append(u"not JSON: "_s + e.message());
    return {};
  }
  if (!root->isObject()) {
    faults.append(u"not a JSON object of value names"_s);
    return {};
  }
  std::vector<NewValue> values;
  QSet<QString> seen;
  for (const json::Member &member : root->members()) {
    const QString name = member.name();
    if (seen.contains(name)) {
      faults.append(u'"' + name + u"\" is given more than once"_s);
      continue;
    }
    seen.insert(name);
    try {
      values.push_back(valueFromJson(name, member.value()));
    } catch (const Exception &e) {
      faults.append(e.message());
    }
  }
  if (!faults.isEmpty())
    values.clear();
  return values;
}

} // namespace storejson
