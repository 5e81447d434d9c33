#pragma once

#include "json/JsonValue.h"

#include <QString>

#include <vector>

// One Wiegand card format.
struct TWiegandFormat {
  QString Id;
  QString Name;
  QString Description;
  int Length = 0; // in bits

  // Each member only when present; a "length" that is not an integer throws.
  void Load(const json::Value &JV);
};

// The result of the Wiegand-format query; message and status_code are for the caller.
struct TWiegandFormats {
  std::vector<TWiegandFormat> wiegandFormat;
  QString message;
  QString status_code;
};
