#pragma once

#include "json/JsonValue.h"

#include <QString>

#include <optional>
#include <string_view>

// The text of a member of an event ("device_id.name"), or nullopt when it is absent.
inline std::optional<QString> eventText(const json::Value &event, std::string_view dotted) {
  if (const std::optional<json::Value> value = event.path(dotted))
    return value->text();
  return std::nullopt;
}
