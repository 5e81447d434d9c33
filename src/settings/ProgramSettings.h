#pragma once

#include "settings/AcceptedCodes.h"
#include "settings/SettingsBackend.h"
#include "settings/SettingsNames.h"

#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <optional>

// The program's settings, opened once at start-up and handed to whoever needs them: typed reads of the
// values of SettingsNames.h with their defaults, and the writes. The values are kept in memory and
// read again only when the store changed underneath (another program, vistrel-settings): a look
// costs the same however many values the store holds. Writes go to the store at once, under its lock
// and with its atomic replace. Any thread.
//
// Failures, one policy: opening raises (the program cannot start without its store); a read never
// raises: a store that cannot be read again keeps the values last read, and says why in failure();
// a write raises with the store's message, as TAPIRegistry does.
class ProgramSettings {
public:
  // Raises "Error opening \SYSTEM\CurrentControlSet\Services\" + folder + " (why)" like TAPIRegistry.
  explicit ProgramSettings(const QString &folder, bool canCreate = true);
  ~ProgramSettings();
  ProgramSettings(const ProgramSettings &) = delete;
  ProgramSettings &operator=(const ProgramSettings &) = delete;

  // --- By name: absent, or stored as another kind, reads as empty or nullopt ---
  QString string(const QString &name) const;
  std::optional<int> integer(const QString &name) const;
  std::optional<bool> boolean(const QString &name) const; // an integer, true when not 0
  bool contains(const QString &name) const;
  QStringList names() const; // in the store's order

  // --- The program's values ---
  QString acceptedPunches() const; // "event_type_punches", as provisioned
  // "device_" + id; nullopt when never stored (or not a Boolean).
  std::optional<bool> deviceSelected(QStringView deviceId) const;
  QStringList selectedDevices() const; // every id stored as selected, in the store's order
  bool autoReconnect() const;          // "viewer-auto-reconnect": on unless stored as 0
  QString acceptedAlarms() const;      // "event_type_alarms", as provisioned
  AcceptedCodes alarmCodes() const;    // the same, parsed: empty (accepts nothing) when absent
  // A number stored outside its bounds, or not as an integer, reads as the default and is logged.
  int displaySeconds() const; // "viewer-display-seconds": 1-3600, default 10
  int recentCount() const;    // "viewer-recent-count": 0-20 (0 hides the strip), default 5
  bool fullscreen() const;    // "viewer-fullscreen": off unless stored as not 0
  bool alarmSound() const;    // "viewer-alarm-sound": off unless stored as not 0

  // --- Writes: raise "Failed to set data for '<name>' (why)" ---
  void setString(const QString &name, const QString &value);
  void setInteger(const QString &name, int value);
  void setBool(const QString &name, bool value);
  bool remove(const QString &name); // false when there was nothing to remove

  // Why the store could not be read again, when it could not; empty while it reads.
  QString failure() const;

private:
  struct Value {
    TSettingsEntry::Kind kind = TSettingsEntry::Kind::Other;
    QString text;
    int number = 0;
  };
  int bounded(const QString &name, const SettingsNames::Range &range) const;
  void refresh() const; // under m_lock
  void reload() const;  // under m_lock
  void written(const QString &name, const TSettingsOutcome &outcome, std::optional<Value> value);

  mutable QMutex m_lock;
  std::unique_ptr<TSettingsBackend> m_backend;
  mutable std::u16string m_stamp; // the store's changeStamp() when the values were read
  mutable QHash<QString, Value> m_values;
  mutable QStringList m_order;
  mutable QString m_failure;
  mutable QHash<QString, QString> m_warnedBounds; // a bad value logged once: name -> what was stored
};
