#pragma once

#include "core/Exception.h"

#include <QString>

#include <functional>
#include <optional>

// The message of the Exception that `call` raises; empty when it raises none.
inline QString raised(const std::function<void()> &call) {
  try {
    call();
  } catch (const Exception &e) {
    return e.message();
  }
  return {};
}

// The message of the Exception that `action` raises; nullopt when it raises none (for the cases
// where an empty message must differ from no error).
inline std::optional<QString> errorOf(const std::function<void()> &action) {
  try {
    action();
  } catch (const Exception &e) {
    return e.message();
  }
  return std::nullopt;
}
