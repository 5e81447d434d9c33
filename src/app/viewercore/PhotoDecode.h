#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

// The photo's bytes (JPEG, PNG or any format Qt reads) decoded straight to the size it is drawn at:
// the largest size that fits target with the aspect ratio kept, at least 1x1. A JPEG is reduced
// inside libjpeg-turbo's decoder by the largest half, quarter or eighth that keeps it at least that
// size, which skips part of the decoder's work; the rest is scaled afterwards. What that decoder refuses goes
// to Qt, like PNG. Never enlarged: a photo that already fits comes back at its own size, and so
// does any photo when target is empty (size not known yet). EXIF orientation is not applied.
// Throws Exception for data that is not an image. Uses no widget, so it may run on any thread.
QImage decodePhoto(const QByteArray &bytes, QSize target);
