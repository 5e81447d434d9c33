#pragma once

#include "bs2records/IdName.h"
#include "json/JsonValue.h"

#include <QString>
#include <QStringList>

#include <vector>

// One time-and-attendance function key of a device.
struct TTnaKey {
  bool Enabled = false;
  int Key = 0; // position in the device's key array, from 1
  QString Name;

  // "enabled" (Boolean text rule) and "label" are required; _key becomes Key.
  void Load(const json::Value &jv, int _key);
};

// One access-control device (reader or terminal).
struct TDevice {
  QString Id;
  QString Name;
  int Status = 0;  // 1 is active
  QString Version; // compact JSON text of "version", "{}" when absent
  QString Lan;     // compact JSON text of "lan", "{}" when absent
  QString TnaMode;
  int TnaFixedCode = 0;
  bool TnaRequired = false;
  TIdName DeviceGroup;
  TIdName DeviceType;
  std::vector<TTnaKey> tnaKeys;

  // Requires "id", "name", "status", "device_type_id.id" and "device_type_id.name". Keys are
  // appended, and a key whose load fails stays in tnaKeys as far as it got.
  void Load(const json::Value &jv);
  // The same members by the same rules, but each is read on its own: one that is missing or does
  // not read is skipped and named, and the rest are read all the same (so a row without its type's
  // name still gives its id, name and status). The messages of what could not be read, in order;
  // empty when Load would have read the object whole.
  QStringList loadReadable(const json::Value &jv);
};

// The result of the device list query.
struct TDevices {
  std::vector<TDevice> device;
  QString message;
  QString status_code;
  int total = 0;
};
