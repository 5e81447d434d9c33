#pragma once

#include "json/JsonValue.h"

#include <QString>

// A reference to another server object (group, device, door, type); as a custom user field value,
// IdId holds the field's id, Id its name and Name the stored value.
struct TIdName {
  QString IdId;
  QString Id;
  QString Name;

  // "id" into Id and "name" into Name, each only when present; IdId is left alone.
  void Load(const json::Value &JV);

  bool operator==(const TIdName &) const = default;
};
