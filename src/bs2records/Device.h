#pragma once

#include "bs2records/IdName.h"
#include "json/JsonValue.h"

#include <QString>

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
};

// The result of the device list query.
struct TDevices {
  std::vector<TDevice> device;
  QString message;
  QString status_code;
  int total = 0;
};
