#pragma once

#include <QByteArray>
#include <QString>

namespace bs2sim {

// A drawn head-and-shoulders portrait (480x640 by default) saved as JPEG, the way the server keeps
// its users' photos. Background, clothes and the initials on the chest follow from the name, and a
// fine grain makes it compress like a camera picture (20-60 KB at the default quality).
QByteArray portraitPhotoJpeg(const QString &name, int width = 480, int height = 640, int quality = 85);

// The JPEG grown to exactly totalBytes by comment segments after its start marker, which decoders
// skip. A total smaller than the JPEG plus one segment header leaves it unchanged.
QByteArray paddedJpeg(const QByteArray &jpeg, qsizetype totalBytes);

} // namespace bs2sim
