#pragma once

#include <QImage>
#include <QSize>
#include <QString>

class PhotoDecoder;

// A person's base64 photo as an image no larger than target (kept whole when target is empty or
// the photo is smaller), decoded off the window's thread by the worker's decoder. A null image when
// it does not decode.
QImage decodedPhoto(const QString &base64, QSize target, PhotoDecoder &decoder);
