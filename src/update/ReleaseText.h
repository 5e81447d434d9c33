#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What the upgrade dialog does to the service's release text, without the dialog.
namespace update {

// The text the dialog shows when the service sends none.
QString DefaultReleaseText();

// The text as lines (CR LF, LF or CR end a line) and back (LF).
QStringList TextLines(const QString &text);
QString JoinLines(const QStringList &lines);

// Keeps the lines for this language: a line whose first character is "[" and whose fifth is "]"
// carries a three-letter tag and stays only when the tag is the language (exact letter case),
// losing its tag; every other line stays as it is.
QStringList FilterLanguage(const QStringList &lines, const QString &language);

// "%s" takes the next argument in order, "%%" is one percent sign. Any other use of "%", and a
// "%s" beyond the arguments, raises Exception naming its position.
QString FormatText(const QString &text, const QStringList &arguments);

// The address of the first "[https://...]" in the text, without the brackets; nullopt when there
// is none or when its closing bracket is missing.
std::optional<QString> DownloadAddress(const QString &text);

} // namespace update
