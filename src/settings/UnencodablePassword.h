#pragma once

#include "core/Exception.h"

// TCrypt::EncodePWDEx's refusal of a password holding a character its key cannot spell. The message
// names the character.
class UnencodablePassword : public Exception {
public:
  using Exception::Exception;
};
