#pragma once

#include <cstdint>

// The root a settings folder lives under. Only the current user's is used; on Windows it is
// HKEY_CURRENT_USER, elsewhere the user's configuration directory.
enum class TRegistryRoot : std::uint8_t { CurrentUser };
