#pragma once

#include "core/Exception.h"
#include "settings/APIRegistry.h"

#include <optional>

// Reads for values whose absence is normal (window geometry, a device never selected): nullopt when
// the value is absent or stored as another kind. A store that cannot be read still raises.
inline std::optional<int> TryReadInteger(TAPIRegistry &store, const QString &name) {
  if (!store.ValueExists(name))
    return std::nullopt;
  try {
    return store.ReadInteger(name);
  } catch (const Exception &) {
    return std::nullopt; // present, but not an integer
  }
}

inline std::optional<bool> TryReadBool(TAPIRegistry &store, const QString &name) {
  if (const std::optional<int> value = TryReadInteger(store, name))
    return *value != 0;
  return std::nullopt;
}
