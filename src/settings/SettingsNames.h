#pragma once

#include <QString>
#include <QStringView>

#include <span>

// Every value the program keeps in its settings store, with its kind: the one place a value name is
// spelled. The program reads and writes through these constants; the settings tool lists and checks
// values against the table.
namespace SettingsNames {

using namespace Qt::StringLiterals;

enum class Kind { String, Integer, Boolean };

// Window geometry, written at close and read at start-up.
inline const QString Left = u"Left"_s;
inline const QString Top = u"Top"_s;
inline const QString Width = u"Width"_s;
inline const QString Height = u"Height"_s;
inline const QString WindowState = u"WindowState"_s;
inline const QString DevicesHeight = u"SB_Devices.Height"_s;

// The connection, written after a successful login test.
inline const QString ApiProtocol = u"bs2-api-protocol"_s;
inline const QString ApiIp = u"bs2-api-ip"_s;
inline const QString ApiPort = u"bs2-api-port"_s;
inline const QString ApiUrl = u"bs2-api-url"_s;
inline const QString ApiTaPort = u"bs2-api-ta-port"_s;
inline const QString ApiTaUrl = u"bs2-api-ta-url"_s;
inline const QString ApiCaFile = u"bs2-api-ca-file"_s;
inline const QString ApiPinnedKey = u"bs2-api-pinned-key"_s;
inline const QString UserId = u"bs2-userid"_s;
inline const QString Password = u"bs2-password"_s;
inline const QString BiostarVersion = u"info_biostar_version"_s;

// A device's selection: DevicePrefix + the device id.
inline const QString DevicePrefix = u"device_"_s;
inline QString device(QStringView id) { return DevicePrefix + id.toString(); }

inline const QString Language = u"language"_s;

// The viewer gets its link back by itself after a loss (absent: on); 0 keeps the one-shot behaviour.
inline const QString ViewerAutoReconnect = u"viewer-auto-reconnect"_s;
// How long a person stays on the viewer after the latest punch, in seconds.
inline const QString ViewerDisplaySeconds = u"viewer-display-seconds"_s;
// How many earlier punches the viewer's strip keeps (0 hides it).
inline const QString ViewerRecentCount = u"viewer-recent-count"_s;
// The viewer fills a screen of its own.
inline const QString ViewerFullscreen = u"viewer-fullscreen"_s;
// A short sound when an alarm shows.
inline const QString ViewerAlarmSound = u"viewer-alarm-sound"_s;

// Provisioned by the administrator, only read by the program.
inline const QString EventTypePunches = u"event_type_punches"_s;
inline const QString EventTypeAlarms = u"event_type_alarms"_s;
inline const QString Help = u"help"_s;
inline const QString Version = u"version"_s;

// In the system-wide store only: the names it locks, so that a user's own value does not count.
inline const QString SystemLocked = u"locked"_s;

struct Entry {
  const QString &name;
  Kind kind;
  bool isPrefix; // the name is followed by an id ("device_" + id)
};

// The whole table, in the order docs/administrators.md lists it.
inline std::span<const Entry> all() {
  static const Entry entries[] = {
      {Left, Kind::Integer, false},
      {Top, Kind::Integer, false},
      {Width, Kind::Integer, false},
      {Height, Kind::Integer, false},
      {WindowState, Kind::Integer, false},
      {DevicesHeight, Kind::Integer, false},
      {ApiProtocol, Kind::String, false},
      {ApiIp, Kind::String, false},
      {ApiPort, Kind::String, false},
      {ApiUrl, Kind::String, false},
      {ApiTaPort, Kind::String, false},
      {ApiTaUrl, Kind::String, false},
      {ApiCaFile, Kind::String, false},
      {ApiPinnedKey, Kind::String, false},
      {UserId, Kind::String, false},
      {Password, Kind::String, false},
      {BiostarVersion, Kind::String, false},
      {DevicePrefix, Kind::Boolean, true},
      {Language, Kind::String, false},
      {ViewerAutoReconnect, Kind::Boolean, false},
      {ViewerDisplaySeconds, Kind::Integer, false},
      {ViewerRecentCount, Kind::Integer, false},
      {ViewerFullscreen, Kind::Boolean, false},
      {ViewerAlarmSound, Kind::Boolean, false},
      {EventTypePunches, Kind::String, false},
      {EventTypeAlarms, Kind::String, false},
      {Help, Kind::String, false},
      {Version, Kind::String, false},
  };
  return entries;
}

// The integers the program takes only within bounds; any other stored number reads as the default.
struct Range {
  int lowest;
  int highest;
  int fallback;
};
inline const Range DisplaySecondsRange{1, 3600, 10};
inline const Range RecentCountRange{0, 20, 5};

// The bounds of a value, or nullptr for one without.
inline const Range *rangeOf(QStringView name) {
  if (name == ViewerDisplaySeconds)
    return &DisplaySecondsRange;
  if (name == ViewerRecentCount)
    return &RecentCountRange;
  return nullptr;
}

// The entry a stored name belongs to, or nullptr for a name the program does not know.
inline const Entry *find(QStringView name) {
  for (const Entry &entry : all()) {
    if (entry.isPrefix ? name.startsWith(entry.name) && name.size() > entry.name.size() : name == entry.name)
      return &entry;
  }
  return nullptr;
}

// Values that describe one desk rather than how desks are set up: its window and what its last
// login saw. Copying them to other desks copies a screen layout and a stale version.
inline bool belongsToOneDesk(QStringView name) {
  for (const QString *own : {&Left, &Top, &Width, &Height, &WindowState, &DevicesHeight, &BiostarVersion}) {
    if (name == *own)
      return true;
  }
  return false;
}

} // namespace SettingsNames
