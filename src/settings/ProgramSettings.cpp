#include "settings/ProgramSettings.h"

#include "core/Exception.h"
#include "settings/AppIdentity.h"
#include "settings/SettingsNames.h"
#include "settings/Utf16.h"

#include <QDebug>
#include <QMutexLocker>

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
  const QMutexLocker lock(&m_lock);
  reload();
  if (!m_failure.isEmpty())
    throw Exception(u"Error opening \\SYSTEM\\CurrentControlSet\\Services\\"_s + folder + u" ("_s +
                    m_failure + u')');
}

ProgramSettings::~ProgramSettings() = default;

void ProgramSettings::refresh() const {
  const std::u16string stamp = m_backend->changeStamp();
  if (!stamp.empty() && stamp == m_stamp && m_failure.isEmpty())
    return;
  reload();
}

void ProgramSettings::reload() const {
  // Taken before the values: a change while they are read makes the next look read them again.
  const std::u16string stamp = m_backend->changeStamp();
  TSettingsRead<std::vector<TSettingsEntry>> all = m_backend->entries();
  if (all.status != TSettingsStatus::Ok) {
    const QString why = fromU16(all.detail);
    if (why != m_failure)
      qWarning().noquote() << u"The settings could not be read again; the values read before stay: "_s + why;
    m_failure = why.isEmpty() ? u"the settings could not be read"_s : why;
    return;
  }
  if (!m_failure.isEmpty())
    qInfo("The settings can be read again");
  m_failure.clear();
  m_values.clear();
  m_order.clear();
  m_values.reserve(static_cast<qsizetype>(all.value.size()));
  for (TSettingsEntry &entry : all.value) {
    const QString name = fromU16(entry.name);
    m_order.append(name);
    m_values.insert(name, Value{entry.kind, fromU16(entry.text), entry.number});
  }
  m_stamp = stamp;
}

QString ProgramSettings::string(const QString &name) const {
  const QMutexLocker lock(&m_lock);
  refresh();
  const auto it = m_values.constFind(name);
  return it != m_values.cend() && it->kind == TSettingsEntry::Kind::String ? it->text : QString();
}

std::optional<int> ProgramSettings::integer(const QString &name) const {
  const QMutexLocker lock(&m_lock);
  refresh();
  const auto it = m_values.constFind(name);
  if (it == m_values.cend() || it->kind != TSettingsEntry::Kind::Integer)
    return std::nullopt;
  return it->number;
}

std::optional<bool> ProgramSettings::boolean(const QString &name) const {
  if (const std::optional<int> value = integer(name))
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
  return boolean(SettingsNames::ViewerAutoReconnect).value_or(true);
}

QString ProgramSettings::acceptedAlarms() const { return string(SettingsNames::EventTypeAlarms); }

AcceptedCodes ProgramSettings::alarmCodes() const { return AcceptedCodes(acceptedAlarms()); }

int ProgramSettings::bounded(const QString &name, const SettingsNames::Range &range) const {
  const QMutexLocker lock(&m_lock);
  refresh();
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
  return bounded(SettingsNames::ViewerDisplaySeconds, SettingsNames::DisplaySecondsRange);
}

int ProgramSettings::recentCount() const {
  return bounded(SettingsNames::ViewerRecentCount, SettingsNames::RecentCountRange);
}

bool ProgramSettings::fullscreen() const { return boolean(SettingsNames::ViewerFullscreen).value_or(false); }

bool ProgramSettings::alarmSound() const { return boolean(SettingsNames::ViewerAlarmSound).value_or(false); }

void ProgramSettings::written(const QString &name, const TSettingsOutcome &outcome,
                              std::optional<Value> value) {
  if (outcome.status != TSettingsStatus::Ok)
    throw Exception(withDetail(u"Failed to set data for '"_s + name + u'\'', outcome.detail));
  // What this process wrote is known: no need to read it back (another writer's change since shows
  // in the store's stamp and is read at the next look).
  if (value) {
    if (!m_values.contains(name))
      m_order.append(name);
    m_values.insert(name, *value);
  } else if (m_values.remove(name) > 0) {
    m_order.removeOne(name);
  }
}

void ProgramSettings::setString(const QString &name, const QString &value) {
  const QMutexLocker lock(&m_lock);
  written(name, m_backend->writeString(toU16(name), toU16(value)),
          Value{TSettingsEntry::Kind::String, value, 0});
}

void ProgramSettings::setInteger(const QString &name, int value) {
  const QMutexLocker lock(&m_lock);
  written(name, m_backend->writeInteger(toU16(name), value), Value{TSettingsEntry::Kind::Integer, {}, value});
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
