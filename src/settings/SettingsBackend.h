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

// One stored value with its kind, as a whole folder is read at once.
struct TSettingsEntry {
  enum class Kind : std::uint8_t { String, Integer, Other };
  std::u16string name;
  Kind kind = Kind::Other;
  std::u16string text;     // String
  std::int32_t number = 0; // Integer
};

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

  // Every value of the folder with its kind, in the store's order. This one reads them one by one;
  // a store that can do it in one pass says so.
  virtual TSettingsRead<std::vector<TSettingsEntry>> entries() {
    TSettingsRead<std::vector<TSettingsEntry>> all;
    TSettingsRead<std::vector<std::u16string>> names = valueNames();
    if (names.status != TSettingsStatus::Ok) {
      all.status = names.status;
      all.detail = names.detail;
      return all;
    }
    for (std::u16string &name : names.value) {
      TSettingsEntry entry;
      if (TSettingsRead<std::u16string> text = readString(name); text.status == TSettingsStatus::Ok) {
        entry.kind = TSettingsEntry::Kind::String;
        entry.text = std::move(text.value);
      } else if (TSettingsRead<std::int32_t> number = readInteger(name);
                 number.status == TSettingsStatus::Ok) {
        entry.kind = TSettingsEntry::Kind::Integer;
        entry.number = number.value;
      } else if (number.status == TSettingsStatus::Failed) {
        all.status = number.status;
        all.detail = number.detail;
        return all;
      } else if (number.status == TSettingsStatus::Absent) {
        continue; // removed meanwhile
      }
      entry.name = std::move(name);
      all.value.push_back(std::move(entry));
    }
    return all;
  }

  // Something that changes whenever the folder's values may have changed, in this process or
  // another (a file's times and size, a key's last write), read without reading the values; empty
  // when the store cannot tell, and then every look must read the values again.
  virtual std::u16string changeStamp() { return {}; }
};

struct TSettingsOpenResult {
  std::unique_ptr<TSettingsBackend> backend; // null when the folder could not be opened
  std::u16string detail;                     // why, when null (may be empty)
};

// Opens (and, with canCreate, creates) the settings folder under root.
TSettingsOpenResult OpenSettingsBackend(TRegistryRoot root, const std::u16string &folder, bool canCreate);
