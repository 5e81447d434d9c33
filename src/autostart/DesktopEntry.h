#pragma once

#include <QString>

namespace autostart {

// The Exec value of a desktop entry that starts `program` with no arguments: quoted when the
// path holds characters the entry's syntax reserves, escaped for the quoting and for the file.
QString desktopExec(const QString &program);

// A string value of a desktop entry (TryExec's): the file's escapes, nothing more.
QString desktopString(const QString &text);

// The whole autostart entry that starts `program`.
QString desktopEntryText(const QString &program);

} // namespace autostart
