#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QSize>
#include <QString>

class PhotoDecoder;

// A person's base64 photo as an image of the size it is drawn at, fitted to target (enlarged too;
// kept whole when target is empty), decoded off the window's thread by the worker's decoder, so that
// the view only copies its pixels. A null image when it does not decode.
QImage decodedPhoto(const QString &base64, QSize target, PhotoDecoder &decoder);
// The same from the reply's bytes (TUser::PhotoBase64).
QImage decodedPhoto(QByteArrayView base64, QSize target, PhotoDecoder &decoder);
