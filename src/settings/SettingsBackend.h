#pragma once

// The narrow store behind TAPIRegistry. Qt-free so that the Windows registry implementation
// needs nothing but the Win32 API. Exactly one implementation is compiled (CMake picks it).

#include "settings/RegistryRoot.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum class TSettingsStatus : std::uint8_t {
  Ok,
  Absent,    // no value of that name
  OtherKind, // a value of that name exists but holds another kind
  Failed,    // the store itself could not be read or written; see detail
};

struct TSettingsOutcome {
  TSettingsStatus status = TSettingsStatus::Ok;
  std::u16string detail; // why, when Failed
};

template <typename T> struct TSettingsRead : TSettingsOutcome { T value{}; };

// One open settings folder. Every write is visible to the next read, in this process and others.
class TSettingsBackend {
public:
  virtual ~TSettingsBackend() = default;

  virtual TSettingsRead<std::u16string> readString(const std::u16string &name) = 0;
  virtual TSettingsRead<std::int32_t> readInteger(const std::u16string &name) = 0;
  virtual TSettingsOutcome writeString(const std::u16string &name, const std::u16string &value) = 0;
  virtual TSettingsOutcome writeInteger(const std::u16string &name, std::int32_t value) = 0;
  // value = whether a value was there to delete.
  virtual TSettingsRead<bool> deleteValue(const std::u16string &name) = 0;
  virtual TSettingsRead<bool> valueExists(const std::u16string &name) = 0;
  // The names of every value in the folder, in the store's own order, each once.
  virtual TSettingsRead<std::vector<std::u16string>> valueNames() = 0;
};

struct TSettingsOpenResult {
  std::unique_ptr<TSettingsBackend> backend; // null when the folder could not be opened
  std::u16string detail;                     // why, when null (may be empty)
};

// Opens (and, with canCreate, creates) the settings folder under root.
TSettingsOpenResult OpenSettingsBackend(TRegistryRoot root, const std::u16string &folder, bool canCreate);
