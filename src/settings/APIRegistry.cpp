#include "settings/APIRegistry.h"

#include "core/Exception.h"
#include "settings/Utf16.h"

using namespace Qt::StringLiterals;

namespace {

QString withDetail(QString message, const std::u16string &detail) {
  if (!detail.empty())
    message += u" ("_s + fromU16(detail) + u')';
  return message;
}

[[noreturn]] void raiseRead(const QString &name, const TSettingsOutcome &outcome) {
  switch (outcome.status) {
  case TSettingsStatus::OtherKind:
    throw Exception(u"Invalid data type for '"_s + name + u'\'');
  default:
    throw Exception(withDetail(u"Failed to get data for '"_s + name + u'\'', outcome.detail));
  }
}

void checkWrite(const QString &name, const TSettingsOutcome &outcome) {
  if (outcome.status != TSettingsStatus::Ok)
    throw Exception(withDetail(u"Failed to set data for '"_s + name + u'\'', outcome.detail));
}

} // namespace

TAPIRegistry::TAPIRegistry(const QString &carpeta, bool CanCreate) {
  TSettingsOpenResult opened = OpenSettingsBackend(AppIdentity().AppRootKey, toU16(carpeta), CanCreate);
  if (!opened.backend)
    throw Exception(
        withDetail(u"Error opening \\SYSTEM\\CurrentControlSet\\Services\\"_s + carpeta, opened.detail));
  m_backend = std::move(opened.backend);
}

TAPIRegistry::~TAPIRegistry() = default;

TSettingsBackend &TAPIRegistry::open(const QString &Name, bool writing) {
  if (!m_backend)
    throw Exception((writing ? u"Failed to set data for '"_s : u"Failed to get data for '"_s) + Name +
                    u"' (the settings key is closed)"_s);
  return *m_backend;
}

QString TAPIRegistry::ReadString(const QString &Name) {
  TSettingsRead<std::u16string> read = open(Name, false).readString(toU16(Name));
  if (read.status == TSettingsStatus::Absent)
    return {};
  if (read.status != TSettingsStatus::Ok)
    raiseRead(Name, read);
  return fromU16(read.value);
}

void TAPIRegistry::WriteString(const QString &Name, const QString &Value) {
  checkWrite(Name, open(Name, true).writeString(toU16(Name), toU16(Value)));
}

int TAPIRegistry::ReadInteger(const QString &Name) {
  TSettingsRead<std::int32_t> read = open(Name, false).readInteger(toU16(Name));
  if (read.status != TSettingsStatus::Ok)
    raiseRead(Name, read);
  return read.value;
}

void TAPIRegistry::WriteInteger(const QString &Name, int Value) {
  checkWrite(Name, open(Name, true).writeInteger(toU16(Name), Value));
}

bool TAPIRegistry::ReadBool(const QString &Name) { return ReadInteger(Name) != 0; }

void TAPIRegistry::WriteBool(const QString &Name, bool Value) { WriteInteger(Name, Value ? 1 : 0); }

bool TAPIRegistry::DeleteValue(const QString &Name) {
  TSettingsRead<bool> done = open(Name, true).deleteValue(toU16(Name));
  checkWrite(Name, done);
  return done.value;
}

bool TAPIRegistry::ValueExists(const QString &Name) {
  TSettingsRead<bool> read = open(Name, false).valueExists(toU16(Name));
  if (read.status != TSettingsStatus::Ok)
    raiseRead(Name, read);
  return read.value;
}

QStringList TAPIRegistry::GetValueNames() {
  TSettingsRead<std::vector<std::u16string>> read = open(QString(), false).valueNames();
  if (read.status != TSettingsStatus::Ok)
    throw Exception(withDetail(u"Failed to list the values"_s, read.detail));
  QStringList names;
  names.reserve(static_cast<qsizetype>(read.value.size()));
  for (const std::u16string &name : read.value)
    names.append(fromU16(name));
  return names;
}

TRegDataType TAPIRegistry::GetDataType(const QString &Name) {
  TSettingsBackend &backend = open(Name, false);
  const TSettingsOutcome text = backend.readString(toU16(Name));
  if (text.status == TSettingsStatus::Ok)
    return TRegDataType::rdString;
  if (text.status == TSettingsStatus::Absent)
    return TRegDataType::rdUnknown;
  if (text.status != TSettingsStatus::OtherKind)
    raiseRead(Name, text);
  const TSettingsOutcome number = backend.readInteger(toU16(Name));
  if (number.status == TSettingsStatus::Ok)
    return TRegDataType::rdInteger;
  if (number.status == TSettingsStatus::Failed)
    raiseRead(Name, number);
  return TRegDataType::rdUnknown;
}

void TAPIRegistry::CloseKey() { m_backend.reset(); }

QString TAPIRegistry::GetString(const QString &carpeta, const QString &Name) {
  return TAPIRegistry(carpeta, true).ReadString(Name);
}

void TAPIRegistry::SetString(const QString &carpeta, const QString &Name, const QString &Value) {
  TAPIRegistry(carpeta, true).WriteString(Name, Value);
}

int TAPIRegistry::GetInteger(const QString &carpeta, const QString &Name) {
  TAPIRegistry reg(carpeta, true);
  try {
    return reg.ReadInteger(Name);
  } catch (const Exception &) {
    throw Exception(u'"' + Name + u"\" integer don't exists."_s);
  }
}

void TAPIRegistry::SetInteger(const QString &carpeta, const QString &Name, int Value) {
  TAPIRegistry(carpeta, true).WriteInteger(Name, Value);
}

bool TAPIRegistry::GetBool(const QString &carpeta, const QString &Name) {
  try {
    return TAPIRegistry(carpeta, true).ReadBool(Name);
  } catch (const Exception &) {
    return false;
  }
}

bool TAPIRegistry::GetBoolExcept(const QString &carpeta, const QString &Name) {
  return TAPIRegistry(carpeta, true).ReadBool(Name);
}

void TAPIRegistry::SetBool(const QString &carpeta, const QString &Name, bool Value) {
  TAPIRegistry(carpeta, true).WriteBool(Name, Value);
}

void TAPIRegistry::DelValue(const QString &carpeta, const QString &Name) {
  TAPIRegistry(carpeta, true).DeleteValue(Name);
}

QString TAPIRegistry::AddJSONEscapeCodes(const QString &Name) {
  QString out = Name;
  // Backslashes first, so the ones added before quotes are not doubled.
  out.replace(u"\\"_s, u"\\\\"_s);
  out.replace(u"\""_s, u"\\\""_s);
  return out;
}
