#pragma once

// The administrators' system-wide settings, the defaults under every user's own store: on Windows a
// key under HKEY_LOCAL_MACHINE\SOFTWARE\Policies (where Group Policy puts what administrators push),
// elsewhere the first <folder>.json along $XDG_CONFIG_DIRS. Read only: nothing here writes. Qt-free,
// like the store's interface; exactly one implementation is compiled (CMake picks it).

#include "settings/SettingsBackend.h"

#include <memory>
#include <string>
#include <vector>

// What the system-wide store holds: values in the form of a user's store, and the names it locks
// (a locked name is read from here even where a user's store has it).
struct TSystemSettings {
  std::vector<TSettingsEntry> values; // in the store's order, the list of locked names left out
  std::vector<std::u16string> locked;
  std::u16string where; // the file or key read; empty when there is none
};

class TSystemSettingsSource {
public:
  virtual ~TSystemSettingsSource() = default;
  // No file or key is no failure: the result is empty. Failed names the file or key and why.
  virtual TSettingsRead<TSystemSettings> read() = 0;
  // Changes whenever the values may have changed (a file or key appearing or going too), read
  // without reading them.
  virtual std::u16string changeStamp() = 0;
  // Where the store is looked for, for messages: the file or key, or the places searched.
  virtual std::u16string location() = 0;
};

// `lockedName` is the value that lists the locked names: a JSON array of strings in the file, a
// multi-string (or a string of names separated by commas or blanks) in the registry.
std::unique_ptr<TSystemSettingsSource> OpenSystemSettings(const std::u16string &folder,
                                                          const std::u16string &lockedName);
