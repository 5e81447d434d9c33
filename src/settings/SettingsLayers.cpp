#include "settings/SettingsLayers.h"

#include <string>
#include <unordered_map>
#include <unordered_set>

TSettingOrigin settingOrigin(bool inUser, bool inSystem, bool locked) {
  if (locked)
    return inSystem ? TSettingOrigin::Locked : TSettingOrigin::None;
  if (inUser)
    return TSettingOrigin::User;
  return inSystem ? TSettingOrigin::System : TSettingOrigin::None;
}

std::vector<TLayeredEntry> layerSettings(const std::vector<TSettingsEntry> &user,
                                         const TSystemSettings &system) {
  const std::unordered_set<std::u16string> locked(system.locked.begin(), system.locked.end());
  std::unordered_map<std::u16string, const TSettingsEntry *> systemByName;
  for (const TSettingsEntry &entry : system.values)
    systemByName.emplace(entry.name, &entry); // the first of a repeated name, as the file store reads
  std::unordered_set<std::u16string> taken;
  std::vector<TLayeredEntry> layered;
  layered.reserve(user.size() + system.values.size());
  for (const TSettingsEntry &entry : user) {
    if (!taken.insert(entry.name).second)
      continue;
    if (!locked.contains(entry.name)) {
      layered.push_back({entry, TSettingOrigin::User});
      continue;
    }
    if (const auto it = systemByName.find(entry.name); it != systemByName.end())
      layered.push_back({*it->second, TSettingOrigin::Locked});
  }
  for (const TSettingsEntry &entry : system.values) {
    if (taken.insert(entry.name).second)
      layered.push_back(
          {entry, locked.contains(entry.name) ? TSettingOrigin::Locked : TSettingOrigin::System});
  }
  return layered;
}
