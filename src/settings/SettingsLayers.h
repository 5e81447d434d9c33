#pragma once

// How a user's store and the system-wide one make the values the program reads: the user's value
// wins, except for the names the system-wide store locks, which it alone gives (a locked name it
// gives no value for reads as the program's default). Qt-free.

#include "settings/SystemSettings.h"

#include <cstdint>
#include <vector>

enum class TSettingOrigin : std::uint8_t {
  None,   // neither store has it: the program's default
  User,   // the user's own store
  System, // the system-wide store, as a default the user's store does not override
  Locked, // the system-wide store, locked
};

// Where a name's value comes from, given which stores hold it.
TSettingOrigin settingOrigin(bool inUser, bool inSystem, bool locked);

struct TLayeredEntry {
  TSettingsEntry entry;
  TSettingOrigin origin = TSettingOrigin::User;
};

// The values the program reads, each name once: the user's in the user's order (a locked one
// replaced by the system-wide value where it has one, dropped where not), then the system-wide
// values the user's store does not have, in their order.
std::vector<TLayeredEntry> layerSettings(const std::vector<TSettingsEntry> &user,
                                         const TSystemSettings &system);
