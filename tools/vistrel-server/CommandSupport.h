#pragma once

// Small pieces the commands share: files in and out, checked ids, texts of reply rows and moments.
#include "json/JsonValue.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringView>

#include <functional>
#include <string_view>

namespace cli {

// The whole of a file ("-": standard input), at most maxBytes; Exception naming the file otherwise.
QByteArray readInput(const QString &path, qint64 maxBytes);
// Writes bytes to a file ("-": standard output), replacing it only once everything is written.
void writeOutput(const QString &path, const QByteArray &bytes);

// A text that goes into a request without quotes must be a decimal integer: UsageError otherwise.
QString decimal(const QString &text, QStringView what);

// The text of a member of a reply row, by a dotted name; empty when it is missing.
QString text(const json::Value &row, std::string_view dotted);

// A moment as the server takes it in a query: ISO 8601 in UTC with milliseconds.
QString isoText(const QDateTime &moment);
// A user's date as the tool shows it, in UTC ("2030-12-31T23:59:00Z"); empty for the unset one.
QString userDateText(const QDateTime &moment);

// A photo file as the server keeps photos: JPEG or PNG, at most kMaxPhotoBytes. Its base64 text.
inline constexpr qint64 kMaxPhotoBytes = 10 * 1024 * 1024;
QByteArray photoFileAsBase64(const QString &path);

// A server refusal surfaces as the 404 of an unknown id: the words for it, else the error itself.
void rethrowNotFound(const std::function<void()> &call, const QString &what);

} // namespace cli
