#pragma once

#include "settings/AcceptedCodes.h"
#include "settings/SettingsBackend.h"
#include "settings/SettingsLayers.h"
#include "settings/SettingsNames.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <optional>

// The program's settings, opened once at start-up and handed to whoever needs them: typed reads of the
// values of SettingsNames.h with their defaults, and the writes. What is read is the user's store over
// the system-wide one (SystemSettings.h; SettingsLayers.h says which wins). The values are kept in
// memory and read again only when a store changed underneath (another program, vistrel-settings, an
// administrator): a look costs the same however many values the stores hold. Writes go to the user's
// store at once, under its lock and with its atomic replace; a locked name is written there too (kept
// for when the lock goes) but still reads as the system-wide value. Any thread.
//
// Failures, one policy: opening raises (the program cannot start without its store); a read never
// raises: a store that cannot be read again keeps the values last read, and says why in failure()
// (the user's) or systemFailure(); a write raises with the store's message, as TAPIRegistry does. A
// system-wide store that cannot be read at the start is logged, and only the user's values count.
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

  // What the feed reads for each event, all at one look at the stores: one check of the files for
  // the event instead of one for each value. Each is what its own read above gives.
  struct EventValues {
    QString acceptedPunches;
    QString acceptedAlarms;
    std::optional<bool> deviceSelected; // of the event's device
    bool autoReconnect = true;
    int displaySeconds = 0;
  };
  EventValues eventValues(QStringView deviceId) const;

  // --- Writes: raise "Failed to set data for '<name>' (why)" ---
  void setString(const QString &name, const QString &value);
  void setInteger(const QString &name, int value);
  void setBool(const QString &name, bool value);
  bool remove(const QString &name); // false when there was nothing to remove

  // Why the store could not be read again, when it could not; empty while it reads.
  QString failure() const;

  // --- The system-wide store ---
  TSettingOrigin origin(const QString &name) const; // where the value read for name comes from
  bool isLocked(const QString &name) const;         // the system-wide store locks it
  QString systemLocation() const;                   // the system-wide file or key, or where it was looked for
  QString systemFailure() const;                    // why it could not be read, when it could not

private:
  struct Value {
    TSettingsEntry::Kind kind = TSettingsEntry::Kind::Other;
    QString text;
    int number = 0;
    TSettingOrigin origin = TSettingOrigin::User;
  };
  int bounded(const QString &name, const SettingsNames::Range &range) const;
  // The reads above under m_lock, the stores already looked at.
  QString stringHeld(const QString &name) const;
  std::optional<int> integerHeld(const QString &name) const;
  std::optional<bool> booleanHeld(const QString &name) const;
  int boundedHeld(const QString &name, const SettingsNames::Range &range) const;
  bool autoReconnectHeld() const;
  int displaySecondsHeld() const;
  // Under m_lock: refresh() reads again what changed; the reload functions say whether they read.
  void refresh() const;
  bool reloadUser() const;
  bool reloadSystem() const;
  void relayer() const;
  void written(const QString &name, const TSettingsOutcome &outcome, std::optional<TSettingsEntry> entry);

  mutable QMutex m_lock;
  std::unique_ptr<TSettingsBackend> m_backend;
  std::unique_ptr<TSystemSettingsSource> m_system;
  mutable std::u16string m_stamp;       // the user store's changeStamp() when its values were read
  mutable std::u16string m_systemStamp; // the same for the system-wide store
  mutable std::vector<TSettingsEntry> m_userEntries;
  mutable TSystemSettings m_systemValues; // as last read
  mutable QSet<QString> m_lockedNames;
  // The two layered (layerSettings()): what the reads look up.
  mutable QHash<QString, Value> m_values;
  mutable QStringList m_order;
  mutable QString m_failure;
  mutable QString m_systemFailure;
  mutable QHash<QString, QString> m_warnedBounds; // a bad value logged once: name -> what was stored
};
