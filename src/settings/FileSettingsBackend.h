#pragma once

#include "settings/SettingsBackend.h"

#include "json/JsonValue.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>

// Settings outside Windows: one JSON object per folder in <configuration directory>/<folder>.json.
// Members are the value names; a JSON string is a string value, a JSON integer an integer value
// (Booleans 1/0). Writes replace the file atomically under a lock file beside it, so concurrent
// writers lose nothing; a file that does not parse is never written to.
class TFileSettingsBackend final : public TSettingsBackend {
public:
  // The file of a folder; empty when the folder name cannot be a file name.
  static QString pathFor(const QString &folder);
  static TSettingsOpenResult open(const QString &path, bool canCreate);
  // How long a write waits for another process's lock before it fails, and how long an unreadable
  // lock file (its writer killed before it filled it) is left before it is taken over. For the whole
  // process; tests shorten them so that a held lock costs them no real seconds.
  struct LockTimes {
    std::chrono::milliseconds wait{10000};
    std::chrono::milliseconds unreadableGrace{500};
  };
  static void setLockTimes(LockTimes times);
  static LockTimes lockTimes();
  // The changeStamp() of the file at path, whether open or not.
  static std::u16string stampOf(const QString &path);

  TSettingsRead<std::u16string> readString(const std::u16string &name) override;
  TSettingsRead<std::int32_t> readInteger(const std::u16string &name) override;
  TSettingsOutcome writeString(const std::u16string &name, const std::u16string &value) override;
  TSettingsOutcome writeInteger(const std::u16string &name, std::int32_t value) override;
  TSettingsRead<bool> deleteValue(const std::u16string &name) override;
  TSettingsRead<bool> valueExists(const std::u16string &name) override;
  TSettingsRead<std::vector<std::u16string>> valueNames() override;
  TSettingsRead<std::vector<TSettingsEntry>> entries() override;
  std::u16string changeStamp() override;
  // The member of that name as the file holds it now, of any JSON kind; nullopt when absent.
  TSettingsRead<std::optional<json::Value>> member(const std::u16string &name) { return current(name); }

private:
  explicit TFileSettingsBackend(QString path) : m_path(std::move(path)) {}

  // The member of that name in the file as it is now; nullopt when absent.
  TSettingsRead<std::optional<json::Value>> current(const std::u16string &name);
  TSettingsOutcome refresh();
  // Under the lock: re-reads the file, sets (or with no value, removes) one member, replaces the file.
  TSettingsRead<bool> change(const std::u16string &name, const std::optional<QString> &jsonValue);

  QString m_path;
  std::u16string m_readStamp;        // changeStamp() of the file as last read or written
  std::optional<QByteArray> m_bytes; // the file as last read or written; nullopt: missing
  std::optional<json::Value> m_root; // its parse; nullopt: not parsed yet
};
