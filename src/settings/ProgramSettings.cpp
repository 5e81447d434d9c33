#include "settings/ProgramSettings.h"

#include "core/Exception.h"
#include "settings/AppIdentity.h"
#include "settings/SettingsNames.h"
#include "settings/Utf16.h"

#include <QDebug>
#include <QMutexLocker>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QString withDetail(QString message, const std::u16string &detail) {
  if (!detail.empty())
    message += u" ("_s + fromU16(detail) + u')';
  return message;
}

} // namespace

ProgramSettings::ProgramSettings(const QString &folder, bool canCreate) {
  TSettingsOpenResult opened = OpenSettingsBackend(AppIdentity().AppRootKey, toU16(folder), canCreate);
  if (!opened.backend)
    throw Exception(
        withDetail(u"Error opening \\SYSTEM\\CurrentControlSet\\Services\\"_s + folder, opened.detail));
  m_backend = std::move(opened.backend);
  m_system = OpenSystemSettings(toU16(folder), toU16(SettingsNames::SystemLocked));
  const QMutexLocker lock(&m_lock);
  reloadUser();
  if (!m_failure.isEmpty())
    throw Exception(u"Error opening \\SYSTEM\\CurrentControlSet\\Services\\"_s + folder + u" ("_s +
                    m_failure + u')');
  reloadSystem();
  relayer();
}

ProgramSettings::~ProgramSettings() = default;

void ProgramSettings::refresh() const {
  const std::u16string stamp = m_backend->changeStamp();
  const bool userChanged = stamp.empty() || stamp != m_stamp || !m_failure.isEmpty();
  const std::u16string systemStamp = m_system->changeStamp();
  // A system-wide file that did not read is read again once it changes, not at every look.
  const bool systemChanged = systemStamp.empty() || systemStamp != m_systemStamp;
  if (!userChanged && !systemChanged)
    return;
  bool read = userChanged && reloadUser();
  read = (systemChanged && reloadSystem()) || read;
  if (read)
    relayer();
}

bool ProgramSettings::reloadUser() const {
  // Taken before the values: a change while they are read makes the next look read them again.
  const std::u16string stamp = m_backend->changeStamp();
  TSettingsRead<std::vector<TSettingsEntry>> all = m_backend->entries();
  if (all.status != TSettingsStatus::Ok) {
    const QString why = fromU16(all.detail);
    if (why != m_failure)
      qWarning().noquote() << u"The settings could not be read again; the values read before stay: "_s + why;
    m_failure = why.isEmpty() ? u"the settings could not be read"_s : why;
    return false;
  }
  if (!m_failure.isEmpty())
    qInfo("The settings can be read again");
  m_failure.clear();
  m_userEntries = std::move(all.value);
  m_stamp = stamp;
  return true;
}

bool ProgramSettings::reloadSystem() const {
  const std::u16string stamp = m_system->changeStamp();
  TSettingsRead<TSystemSettings> read = m_system->read();
  if (read.status != TSettingsStatus::Ok) {
    const QString why = fromU16(read.detail);
    if (why != m_systemFailure)
      qWarning().noquote() << u"The system-wide settings could not be read; "_s +
                                  (m_systemValues.where.empty() ? u"only the user's values count: "_s
                                                                : u"the values read before stay: "_s) +
                                  why;
    m_systemFailure = why.isEmpty() ? u"the system-wide settings could not be read"_s : why;
    m_systemStamp = stamp;
    return false;
  }
  if (!m_systemFailure.isEmpty())
    qInfo("The system-wide settings can be read again");
  m_systemFailure.clear();
  m_systemValues = std::move(read.value);
  m_systemStamp = stamp;
  m_lockedNames.clear();
  for (const std::u16string &name : m_systemValues.locked)
    m_lockedNames.insert(fromU16(name));
  return true;
}

void ProgramSettings::relayer() const {
  const std::vector<TLayeredEntry> layered = layerSettings(m_userEntries, m_systemValues);
  m_values.clear();
  m_order.clear();
  m_values.reserve(static_cast<qsizetype>(layered.size()));
  for (const TLayeredEntry &value : layered) {
    const QString name = fromU16(value.entry.name);
    m_order.append(name);
    m_values.insert(name,
                    Value{value.entry.kind, fromU16(value.entry.text), value.entry.number, value.origin});
  }
}

QString ProgramSettings::string(const QString &name) const {
  const QMutexLocker lock(&m_lock);
  refresh();
  return stringHeld(name);
}

QString ProgramSettings::stringHeld(const QString &name) const {
  const auto it = m_values.constFind(name);
  return it != m_values.cend() && it->kind == TSettingsEntry::Kind::String ? it->text : QString();
}

std::optional<int> ProgramSettings::integer(const QString &name) const {
  const QMutexLocker lock(&m_lock);
  refresh();
  return integerHeld(name);
}

std::optional<int> ProgramSettings::integerHeld(const QString &name) const {
  const auto it = m_values.constFind(name);
  if (it == m_values.cend() || it->kind != TSettingsEntry::Kind::Integer)
    return std::nullopt;
  return it->number;
}

std::optional<bool> ProgramSettings::boolean(const QString &name) const {
  const QMutexLocker lock(&m_lock);
  refresh();
  return booleanHeld(name);
}

std::optional<bool> ProgramSettings::booleanHeld(const QString &name) const {
  if (const std::optional<int> value = integerHeld(name))
    return *value != 0;
  return std::nullopt;
}

bool ProgramSettings::contains(const QString &name) const {
  const QMutexLocker lock(&m_lock);
  refresh();
  return m_values.contains(name);
}

QStringList ProgramSettings::names() const {
  const QMutexLocker lock(&m_lock);
  refresh();
  return m_order;
}

QString ProgramSettings::acceptedPunches() const { return string(SettingsNames::EventTypePunches); }

std::optional<bool> ProgramSettings::deviceSelected(QStringView deviceId) const {
  return boolean(SettingsNames::device(deviceId));
}

QStringList ProgramSettings::selectedDevices() const {
  const QMutexLocker lock(&m_lock);
  refresh();
  QStringList ids;
  for (const QString &name : m_order) {
    if (!name.startsWith(SettingsNames::DevicePrefix) || name.size() == SettingsNames::DevicePrefix.size())
      continue;
    const Value &value = m_values[name];
    if (value.kind == TSettingsEntry::Kind::Integer && value.number != 0)
      ids.append(name.mid(SettingsNames::DevicePrefix.size()));
  }
  return ids;
}

bool ProgramSettings::autoReconnect() const {
  const QMutexLocker lock(&m_lock);
  refresh();
  return autoReconnectHeld();
}

bool ProgramSettings::autoReconnectHeld() const {
  return booleanHeld(SettingsNames::ViewerAutoReconnect).value_or(true);
}

QString ProgramSettings::acceptedAlarms() const { return string(SettingsNames::EventTypeAlarms); }

AcceptedCodes ProgramSettings::alarmCodes() const { return AcceptedCodes(acceptedAlarms()); }

int ProgramSettings::bounded(const QString &name, const SettingsNames::Range &range) const {
  const QMutexLocker lock(&m_lock);
  refresh();
  return boundedHeld(name, range);
}

int ProgramSettings::boundedHeld(const QString &name, const SettingsNames::Range &range) const {
  const auto it = m_values.constFind(name);
  if (it == m_values.cend())
    return range.fallback;
  QString stored;
  if (it->kind != TSettingsEntry::Kind::Integer)
    stored =
        it->kind == TSettingsEntry::Kind::String ? u"the string \""_s + it->text + u'"' : u"not a number"_s;
  else if (it->number < range.lowest || it->number > range.highest)
    stored = QString::number(it->number);
  else
    return it->number;
  // Said once for each bad value, not at every punch.
  if (m_warnedBounds.value(name) != stored) {
    m_warnedBounds.insert(name, stored);
    qWarning().noquote() << name + u" is "_s + stored + u", not a whole number from "_s +
                                QString::number(range.lowest) + u" to "_s + QString::number(range.highest) +
                                u"; "_s + QString::number(range.fallback) + u" is used"_s;
  }
  return range.fallback;
}

int ProgramSettings::displaySeconds() const {
  const QMutexLocker lock(&m_lock);
  refresh();
  return displaySecondsHeld();
}

int ProgramSettings::displaySecondsHeld() const {
  return boundedHeld(SettingsNames::ViewerDisplaySeconds, SettingsNames::DisplaySecondsRange);
}

int ProgramSettings::recentCount() const {
  return bounded(SettingsNames::ViewerRecentCount, SettingsNames::RecentCountRange);
}

bool ProgramSettings::fullscreen() const { return boolean(SettingsNames::ViewerFullscreen).value_or(false); }

bool ProgramSettings::alarmSound() const { return boolean(SettingsNames::ViewerAlarmSound).value_or(false); }

ProgramSettings::EventValues ProgramSettings::eventValues(QStringView deviceId) const {
  const QMutexLocker lock(&m_lock);
  refresh();
  EventValues values;
  values.acceptedPunches = stringHeld(SettingsNames::EventTypePunches);
  values.acceptedAlarms = stringHeld(SettingsNames::EventTypeAlarms);
  values.deviceSelected = booleanHeld(SettingsNames::device(deviceId));
  values.autoReconnect = autoReconnectHeld();
  values.displaySeconds = displaySecondsHeld();
  return values;
}

void ProgramSettings::written(const QString &name, const TSettingsOutcome &outcome,
                              std::optional<TSettingsEntry> entry) {
  if (outcome.status != TSettingsStatus::Ok)
    throw Exception(withDetail(u"Failed to set data for '"_s + name + u'\'', outcome.detail));
  // What this process wrote is known: no need to read it back (another writer's change since shows
  // in the store's stamp and is read at the next look).
  const std::u16string key = toU16(name);
  const auto it = std::find_if(m_userEntries.begin(), m_userEntries.end(),
                               [&](const TSettingsEntry &stored) { return stored.name == key; });
  if (entry && it != m_userEntries.end())
    *it = std::move(*entry);
  else if (entry)
    m_userEntries.push_back(std::move(*entry));
  else if (it != m_userEntries.end())
    m_userEntries.erase(it);
  relayer();
}

void ProgramSettings::setString(const QString &name, const QString &value) {
  const QMutexLocker lock(&m_lock);
  written(name, m_backend->writeString(toU16(name), toU16(value)),
          TSettingsEntry{toU16(name), TSettingsEntry::Kind::String, toU16(value), 0});
}

void ProgramSettings::setInteger(const QString &name, int value) {
  const QMutexLocker lock(&m_lock);
  written(name, m_backend->writeInteger(toU16(name), value),
          TSettingsEntry{toU16(name), TSettingsEntry::Kind::Integer, {}, value});
}

void ProgramSettings::setBool(const QString &name, bool value) { setInteger(name, value ? 1 : 0); }

bool ProgramSettings::remove(const QString &name) {
  const QMutexLocker lock(&m_lock);
  const TSettingsRead<bool> done = m_backend->deleteValue(toU16(name));
  written(name, done, std::nullopt);
  return done.value;
}

QString ProgramSettings::failure() const {
  const QMutexLocker lock(&m_lock);
  refresh();
  return m_failure;
}

TSettingOrigin ProgramSettings::origin(const QString &name) const {
  const QMutexLocker lock(&m_lock);
  refresh();
  const auto it = m_values.constFind(name);
  return it != m_values.cend() ? it->origin : TSettingOrigin::None;
}

bool ProgramSettings::isLocked(const QString &name) const {
  const QMutexLocker lock(&m_lock);
  refresh();
  return m_lockedNames.contains(name);
}

QString ProgramSettings::systemLocation() const {
  const QMutexLocker lock(&m_lock);
  return fromU16(m_system->location());
}

QString ProgramSettings::systemFailure() const {
  const QMutexLocker lock(&m_lock);
  refresh();
  return m_systemFailure;
}
