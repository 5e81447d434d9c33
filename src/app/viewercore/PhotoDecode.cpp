#include "app/viewercore/PhotoDecode.h"

#include "core/Exception.h"

#include <QBuffer>
#include <QImageReader>

using namespace Qt::StringLiterals;

namespace {

QSize photoDecodeSize(QSize source, QSize target) {
  if (target.isEmpty() || source.isEmpty())
    return source;
  if (source.width() <= target.width() && source.height() <= target.height())
    return source;
  // A very thin target can round one side to nothing.
  return source.scaled(target, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

} // namespace

QImage decodePhoto(const QByteArray &bytes, QSize target) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // The header alone gives the size for JPEG and PNG; a format that cannot tell is decoded whole
  // and scaled afterwards.
  const QSize source = reader.size();
  if (source.isValid())
    reader.setScaledSize(photoDecodeSize(source, target));
  QImage image = reader.read();
  if (image.isNull())
    throw Exception(u"The photo is not an image this program can read"_s);
  if (!source.isValid()) {
    const QSize fitted = photoDecodeSize(image.size(), target);
    if (fitted != image.size())
      image = image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  return image;
}
