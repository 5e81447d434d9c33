#include "vistrel-settings/SystemLayer.h"

#include "settings/AppIdentity.h"
#include "settings/SettingsNames.h"
#include "settings/Utf16.h"

using namespace Qt::StringLiterals;

SystemLayer::SystemLayer() {
  const std::unique_ptr<TSystemSettingsSource> source =
      OpenSystemSettings(toU16(AppIdentity().AppSettingsFolder), toU16(SettingsNames::SystemLocked));
  TSettingsRead<TSystemSettings> read = source->read();
  m_where = fromU16(source->location());
  if (read.status != TSettingsStatus::Ok) {
    m_failure = fromU16(read.detail);
    return;
  }
  m_read = std::move(read.value);
  m_exists = !m_read.where.empty();
  for (const std::u16string &name : m_read.locked)
    m_locked.insert(fromU16(name));
}

std::optional<StoredValue> SystemLayer::value(const QString &name) const {
  const std::u16string key = toU16(name);
  for (const TSettingsEntry &entry : m_read.values) {
    if (entry.name != key)
      continue;
    StoredValue value{name, TRegDataType::rdUnknown, {}, 0};
    if (entry.kind == TSettingsEntry::Kind::String) {
      value.type = TRegDataType::rdString;
      value.text = fromU16(entry.text);
    } else if (entry.kind == TSettingsEntry::Kind::Integer) {
      value.type = TRegDataType::rdInteger;
      value.number = entry.number;
    }
    return value;
  }
  return std::nullopt;
}

bool SystemLayer::isLocked(const QString &name) const { return m_locked.contains(name); }

QStringList SystemLayer::names() const {
  QStringList names;
  for (const TSettingsEntry &entry : m_read.values) {
    const QString name = fromU16(entry.name);
    if (!names.contains(name))
      names.append(name);
  }
  return names;
}

QString SystemLayer::lockWarning(const QString &name) const {
  if (!isLocked(name))
    return {};
  return u"warning: \""_s + name + u"\" is locked by the system-wide settings ("_s + m_where +
         u"), so the program does not read your value; it is stored for when the lock is lifted"_s;
}
