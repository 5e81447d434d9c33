#pragma once

#include <QByteArray>
#include <QString>

namespace bs2sim {

// A PNG of the name's initials on a square whose colour follows from the name (same name, same
// picture). Drawn with a built-in pixel font, so it needs no font database or GUI application.
QByteArray initialsPhotoPng(const QString &name, int side = 160);

// The PNG grown to exactly totalBytes by a private ancillary chunk before IEND, which image readers
// skip. A total smaller than the PNG plus one chunk header leaves it unchanged.
QByteArray paddedPng(const QByteArray &png, qsizetype totalBytes);

} // namespace bs2sim
