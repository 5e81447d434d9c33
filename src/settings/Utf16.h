#pragma once

// QString and the backends' std::u16string hold the same UTF-16 code units.

#include <QString>

#include <string>

// constData(), not utf16(): utf16() reallocates a literal's data to add a terminator, a write that
// races when two threads read the same constant.
inline std::u16string toU16(const QString &text) {
  return std::u16string(reinterpret_cast<const char16_t *>(text.constData()),
                        static_cast<std::size_t>(text.size()));
}

inline QString fromU16(const std::u16string &text) {
  return QString(reinterpret_cast<const QChar *>(text.data()), static_cast<qsizetype>(text.size()));
}
