#pragma once

// Conversions every server record applies to a JSON value's text: the integer, Boolean and date
// rules, with the messages callers pass on unchanged.
#include "json/JsonValue.h"

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <string_view>

namespace bs2 {

// "'<text>' is not a valid integer value".
Exception integerError(QStringView text);

// Optional sign and decimal digits in the 32-bit (64-bit) range; anything else throws integerError.
int toInteger(QStringView text);
int toInteger(const json::Value &value);
std::int64_t toInteger64(QStringView text);
std::optional<int> tryInteger(const json::Value &value);

// A text that reads as a number is true when it is not 0; otherwise "true"/"false" in any letter
// case; anything else throws "'<text>' is not a valid boolean value".
bool toBoolean(QStringView text);
bool toBoolean(const json::Value &value);
// The stricter flag reading: true exactly when the text is "true".
bool isTrueText(const json::Value &value);

// 1899-12-30 00:00 UTC, the value of a date-time nobody has set.
QDateTime zeroDateTime();

// ISO 8601 extended form (date, optional time with optional fraction, optional "Z" or offset; no
// offset means UTC) as a UTC moment; nullopt when the text does not read.
std::optional<QDateTime> readIsoDateTime(QStringView text);
// readIsoDateTime or throws "'<text>' is not a valid ISO 8601 date-time value".
QDateTime toIsoDateTime(QStringView text);
// ISO 8601 first, else a signed count of milliseconds since 1970-01-01 UTC (truncated to
// seconds); when neither reads, the integer error of the second reading.
QDateTime toServerDateTime(QStringView text);
QDateTime toServerDateTime(const json::Value &value);

// The value's text; the very common "true" and "false" come back as shared constants, so records
// holding them allocate nothing.
QString flagText(const json::Value &value);
// A member's name as plain bytes, for quick comparisons.
inline std::string_view nameOf(const json::Member &member) {
  QByteArrayView name = member.nameUtf8();
  return {name.data(), static_cast<std::size_t>(name.size())};
}

// "yyyy-MM-ddTHH:mm:ss.zzz" of the moment's own fields, followed by `suffix`.
QString isoText(const QDateTime &moment, QStringView suffix);
// The moment in UTC as the server expects it: three-digit milliseconds and a closing "Z".
QString isoUtcText(const QDateTime &moment);

// The member, or "Required member "<name>" is missing"; dotted names walk member objects.
json::Value requiredMember(const json::Value &object, std::string_view dotted);

} // namespace bs2
