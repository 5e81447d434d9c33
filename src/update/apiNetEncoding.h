#pragma once

#include <QString>

// Decoding of the URL-encoded release text.
class TAPINetEncoding {
public:
  // Form decoding: "+" is a blank, "%" and two hexadecimal digits one byte, "%%" a percent sign;
  // the bytes are UTF-8. Then every "&#39;" becomes an apostrophe. Raises Exception for a "%"
  // escape that is cut short or not hexadecimal, and for bytes that are not UTF-8.
  static QString URLDecode(const QString &input);
};
