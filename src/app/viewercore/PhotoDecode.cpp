#include "app/viewercore/PhotoDecode.h"

#include "app/viewercore/JpegDecoder.h"
#include "core/Exception.h"

#include <QBuffer>
#include <QDebug>
#include <QImageIOHandler>
#include <QImageReader>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void refuseSize(QSize declared) {
  const QString message =
      u"The photo is too large to show: %1x%2 pixels"_s.arg(declared.width()).arg(declared.height());
  qWarning().noquote() << message;
  throw Exception(message);
}

QSize photoDecodeSize(QSize source, QSize target, PhotoFit fit) {
  if (target.isEmpty() || source.isEmpty())
    return source;
  if (source.width() <= target.width() && source.height() <= target.height()) {
    if (fit == PhotoFit::ShrinkOnly)
      return source;
    const QSize enlarged = source.scaled(target, Qt::KeepAspectRatio);
    return qint64(enlarged.width()) * enlarged.height() <= kMaxShownPixels ? enlarged : source;
  }
  // A very thin target can round one side to nothing.
  return source.scaled(target, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

// Qt's JPEG reader reduces by 1/2, 1/4 or 1/8 inside its inverse DCT, which is where it saves work;
// any other size it reaches by decoding at the next step up and scaling the rest with an area
// filter, slower than decoding whole. So it is asked for the smallest step that still covers the
// fitted size, and the rest is scaled here. Sizes round down: the decoder picks its step by whole
// division, and rounding up would cost the step for an odd width. Used for the JPEGs that
// JpegDecoder leaves to Qt.
QSize decoderStep(QSize source, QSize fitted) {
  int step = 1;
  while (step < 8 && source.width() / (step * 2) >= fitted.width() &&
         source.height() / (step * 2) >= fitted.height())
    step *= 2;
  return QSize(source.width() / step, source.height() / step);
}

QImage scaledTo(const QImage &image, QSize fitted) {
  if (image.width() >= fitted.width() * 2 || image.height() >= fitted.height() * 2)
    // Bilinear filtering would skip pixels and alias: area filter (a format the decoder cannot
    // reduce, or a frame smaller than an eighth).
    return image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  // Within a factor of two bilinear filtering looks the same and is about twice as quick. The
  // picture covers every pixel, so it replaces them (no fill, no blending: a quarter quicker).
  QImage scaled(fitted, image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  QPainter painter(&scaled);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(scaled.rect(), image);
  return scaled;
}

QImage decodedByQt(const QByteArray &bytes, QSize target, PhotoFit fit) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // The header alone gives the size for JPEG and PNG; a format that cannot tell is decoded whole.
  const QSize source = reader.size();
  if (source.isValid() && !photoSizeAllowed(source, isProgressiveJpeg(bytes)))
    refuseSize(source);
  if (source.isValid() && reader.supportsOption(QImageIOHandler::ScaledSize)) {
    const QSize step = decoderStep(source, photoDecodeSize(source, target, fit));
    if (step != source)
      reader.setScaledSize(step);
  }
  QImage image = reader.read();
  if (image.isNull())
    throw Exception(u"The photo is not an image this program can read"_s);
  const QSize fitted = photoDecodeSize(source.isValid() ? source : image.size(), target, fit);
  if (image.size() != fitted)
    image = scaledTo(image, fitted);
  return image;
}

} // namespace

bool photoSizeAllowed(QSize declared, bool progressive) {
  if (declared.width() <= 0 || declared.height() <= 0)
    return true; // nothing declared: the decoder's own limits apply
  const qint64 pixels = qint64(declared.width()) * declared.height();
  if (declared.width() > kMaxPhotoSide || declared.height() > kMaxPhotoSide || pixels > kMaxPhotoPixels)
    return false;
  return !progressive || pixels * 6 <= kMaxProgressiveBytes;
}

bool isProgressiveJpeg(const QByteArray &bytes) {
  const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
  const qsizetype size = bytes.size();
  if (size < 4 || data[0] != 0xFF || data[1] != 0xD8)
    return false;
  qsizetype at = 2;
  while (at + 4 <= size) {
    if (data[at] != 0xFF)
      return false;
    const unsigned char marker = data[at + 1];
    if (marker == 0xFF) { // fill byte
      ++at;
      continue;
    }
    if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
      at += 2;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9)
      return false; // the scan starts: no progressive frame came before it
    // Frames of the progressive kinds: SOF2, SOF6, SOF10, SOF14.
    if (marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE)
      return true;
    const int length = (data[at + 2] << 8) | data[at + 3];
    if (length < 2)
      return false;
    at += 2 + length;
  }
  return false;
}

PhotoDecoder::PhotoDecoder() : m_scratch(std::make_unique<JpegScratch>()) {}

PhotoDecoder::~PhotoDecoder() = default;

QImage decodePhoto(const QByteArray &bytes, QSize target) { return PhotoDecoder().decode(bytes, target); }

QImage PhotoDecoder::decode(const QByteArray &bytes, QSize target, PhotoFit fit) {
  JpegDecoder jpeg(bytes);
  if (const std::optional<QSize> source = jpeg.size()) {
    if (!photoSizeAllowed(*source, isProgressiveJpeg(bytes)))
      refuseSize(*source);
    const QSize fitted = photoDecodeSize(*source, target, fit);
    // One attempt with TurboJPEG: what it refuses is no better the second time.
    if (jpeg.scalesInOnePass(fitted)) {
      if (std::optional<QImage> image = jpeg.decodeScaled(fitted, *m_scratch))
        return std::move(*image);
    } else if (std::optional<QImage> image = jpeg.decodeCovering(fitted, m_scratch->pictures)) {
      return image->size() == fitted ? std::move(*image) : scaledTo(*image, fitted);
    }
  }
  // PNG and the rest, and any JPEG the decoder refused: Qt decodes it or the photo is an error.
  return decodedByQt(bytes, target, fit);
}
