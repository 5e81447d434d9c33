#include "vistrel-settings/SettingValue.h"

#include "core/Exception.h"
#include "settings/Crypt.h"

using namespace Qt::StringLiterals;
using SettingsNames::Kind;

namespace {

QString quotedName(const QString &name) { return u'"' + name + u'"'; }

// Plain decimal with an optional minus sign, within 32 bits: no blanks, no plus, no exponent.
std::optional<int> decimal(const QString &text) {
  const QString digits = text.startsWith(u'-') ? text.mid(1) : text;
  if (digits.isEmpty() || digits.size() > 10)
    return std::nullopt;
  for (QChar c : digits) {
    if (c < u'0' || c > u'9')
      return std::nullopt;
  }
  bool ok = false;
  const int number = text.toInt(&ok);
  return ok ? std::optional<int>(number) : std::nullopt;
}

[[noreturn]] void wrongKind(const QString &name, Kind kind, const QString &given) {
  const QString wanted = kind == Kind::Boolean   ? u"a Boolean, 1 or 0"_s
                         : kind == Kind::Integer ? u"an integer"_s
                                                 : u"a string"_s;
  throw Exception(quotedName(name) + u" holds "_s + wanted + u": "_s + given + u" is not one"_s);
}

// The ports are strings in the table; the program puts them into its URLs as they are. The
// time-and-attendance port is stored empty while it is not used.
void checkPort(const NewValue &value) {
  const bool mayBeEmpty = value.name == SettingsNames::ApiTaPort;
  if (value.name != SettingsNames::ApiPort && !mayBeEmpty)
    return;
  if (mayBeEmpty && value.text.isEmpty())
    return;
  const std::optional<int> number = value.text.size() <= 5 ? decimal(value.text) : std::nullopt;
  if (!number || *number < 1 || *number > 65535)
    throw Exception(quotedName(value.name) + u" holds a port, 1 to 65535"_s +
                    (mayBeEmpty ? u" or empty"_s : u""_s) + u": "_s + quotedName(value.text) +
                    u" is not one"_s);
}

// A number the program takes only within bounds is refused outside them, rather than stored and
// read as the default.
void checkBounds(const NewValue &value) {
  const SettingsNames::Range *range = SettingsNames::rangeOf(value.name);
  if (!range || (value.number >= range->lowest && value.number <= range->highest))
    return;
  throw Exception(quotedName(value.name) + u" holds a whole number from "_s + QString::number(range->lowest) +
                  u" to "_s + QString::number(range->highest) + u": "_s + QString::number(value.number) +
                  u" is not one"_s);
}

} // namespace

std::optional<StoredValue> readStored(TAPIRegistry &store, const QString &name) {
  if (!store.ValueExists(name))
    return std::nullopt;
  StoredValue value{name, store.GetDataType(name), {}, 0};
  if (value.type == TRegDataType::rdString)
    value.text = store.ReadString(name);
  else if (value.type == TRegDataType::rdInteger)
    value.number = store.ReadInteger(name);
  return value;
}

QString kindWord(Kind kind) {
  switch (kind) {
  case Kind::String:
    return u"string"_s;
  case Kind::Integer:
    return u"integer"_s;
  case Kind::Boolean:
    return u"Boolean"_s;
  }
  return {};
}

QString storedKindWord(TRegDataType type) {
  switch (type) {
  case TRegDataType::rdString:
    return u"string"_s;
  case TRegDataType::rdInteger:
    return u"integer"_s;
  case TRegDataType::rdUnknown:
    break;
  }
  return u"other"_s;
}

const SettingsNames::Entry &knownEntry(const QString &name) {
  if (const SettingsNames::Entry *entry = SettingsNames::find(name))
    return *entry;
  throw Exception(quotedName(name) +
                  u" is not a value the program knows (\"vistrel-settings list\" shows them)"_s);
}

bool storedAs(const StoredValue &value, Kind kind) {
  return kind == Kind::String ? value.type == TRegDataType::rdString : value.type == TRegDataType::rdInteger;
}

NewValue valueFromText(const QString &name, const QString &text) {
  const SettingsNames::Entry &entry = knownEntry(name);
  if (name == SettingsNames::Password)
    throw Exception(quotedName(name) +
                    u" is written by \"vistrel-settings set-password\", which stores it encoded"_s);
  NewValue value{name, entry.kind, {}, 0};
  switch (entry.kind) {
  case Kind::String:
    value.text = text;
    break;
  case Kind::Integer:
    if (const std::optional<int> number = decimal(text))
      value.number = *number;
    else
      wrongKind(name, entry.kind, quotedName(text));
    break;
  case Kind::Boolean:
    if (text != u"1"_s && text != u"0"_s)
      wrongKind(name, entry.kind, quotedName(text));
    value.number = text == u"1"_s ? 1 : 0;
    break;
  }
  checkPort(value);
  checkBounds(value);
  return value;
}

NewValue valueFromJson(const QString &name, const json::Value &json) {
  const SettingsNames::Entry &entry = knownEntry(name);
  NewValue value{name, entry.kind, {}, 0};
  const QString shown = json.isString() ? u"the string "_s + json.toCompact() : json.toCompact();
  switch (entry.kind) {
  case Kind::String:
    if (!json.isString())
      wrongKind(name, entry.kind, shown);
    value.text = json.text();
    if (name == SettingsNames::Password &&
        TCrypt::DecodePWDEx(value.text, TCrypt::ProgramSecurityString()) == TCrypt::FailureMark())
      throw Exception(quotedName(name) + u" is not a password encoded as the program stores it"_s);
    break;
  case Kind::Integer: {
    const std::optional<int> number = json.isNumber() ? decimal(json.text()) : std::nullopt;
    if (!number)
      wrongKind(name, entry.kind, shown);
    value.number = *number;
    break;
  }
  case Kind::Boolean:
    if (json.isBoolean())
      value.number = json.text() == u"true"_s ? 1 : 0;
    else if (json.isNumber() && (json.text() == u"1"_s || json.text() == u"0"_s))
      value.number = json.text() == u"1"_s ? 1 : 0;
    else
      wrongKind(name, entry.kind, shown);
    break;
  }
  checkPort(value);
  checkBounds(value);
  return value;
}

QString storedLine(const NewValue &value) {
  if (value.name == SettingsNames::Password)
    return u"stored "_s + value.name + u" (encoded)"_s;
  QString shown;
  switch (value.kind) {
  case Kind::String:
    shown = u'"' + json::escape(value.text) + u'"';
    break;
  case Kind::Integer:
  case Kind::Boolean:
    shown = QString::number(value.number);
    break;
  }
  return u"stored "_s + value.name + u" = "_s + shown;
}

void writeValue(TAPIRegistry &store, const NewValue &value) {
  switch (value.kind) {
  case Kind::String:
    store.WriteString(value.name, value.text);
    break;
  case Kind::Integer:
    store.WriteInteger(value.name, value.number);
    break;
  case Kind::Boolean:
    store.WriteBool(value.name, value.number != 0);
    break;
  }
}

void restoreValue(TAPIRegistry &store, const QString &name, const std::optional<StoredValue> &before) {
  if (!before)
    store.DeleteValue(name);
  else if (before->type == TRegDataType::rdString)
    store.WriteString(name, before->text);
  else if (before->type == TRegDataType::rdInteger)
    store.WriteInteger(name, before->number);
  // A value of another kind was never overwritten: import refuses names it cannot read back.
}
