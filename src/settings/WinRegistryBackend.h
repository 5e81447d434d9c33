#pragma once

// Settings on Windows: the current user's registry key
// HKEY_CURRENT_USER\SYSTEM\CurrentControlSet\Services\<folder>, and for reading only the
// machine's policy key of the system-wide settings. Strings are REG_SZ, integers and Booleans
// REG_DWORD. Win32 API only, no Qt. A failure's detail names the key and gives the system's own text
// for its cause.

#include "settings/SettingsBackend.h"

class TWinRegistryBackend final : public TSettingsBackend {
public:
  static TSettingsOpenResult open(TRegistryRoot root, const std::u16string &folder, bool canCreate);
  // HKEY_LOCAL_MACHINE\<path> with read access only (the 64-bit view); Absent when there is no such
  // key.
  static TSettingsRead<std::unique_ptr<TWinRegistryBackend>> openMachineKey(const std::u16string &path);
  ~TWinRegistryBackend() override;
  TWinRegistryBackend(const TWinRegistryBackend &) = delete;
  TWinRegistryBackend &operator=(const TWinRegistryBackend &) = delete;

  TSettingsRead<std::u16string> readString(const std::u16string &name) override;
  TSettingsRead<std::int32_t> readInteger(const std::u16string &name) override;
  TSettingsOutcome writeString(const std::u16string &name, const std::u16string &value) override;
  TSettingsOutcome writeInteger(const std::u16string &name, std::int32_t value) override;
  TSettingsRead<bool> deleteValue(const std::u16string &name) override;
  TSettingsRead<bool> valueExists(const std::u16string &name) override;
  TSettingsRead<std::vector<std::u16string>> valueNames() override;
  // The key's last write time and its number of values.
  std::u16string changeStamp() override;
  // A list of names: a REG_MULTI_SZ, or a REG_SZ of names separated by commas, semicolons or blanks.
  TSettingsRead<std::vector<std::u16string>> readNameList(const std::u16string &name);
  const std::u16string &where() const { return m_where; }

private:
  TWinRegistryBackend(void *key, std::u16string where) : m_key(key), m_where(std::move(where)) {}
  void *m_key;            // the open HKEY
  std::u16string m_where; // its full name, for messages
};
