#include "app/serverlink/PhotoDecode.h"

#include "app/viewercore/Base64.h"

#include <QBuffer>
#include <QImageReader>

QImage decodedPhoto(const QString &base64, QSize target) {
  std::optional<QByteArray> bytes = DecodeBase64(base64);
  if (!bytes)
    return {};
  QBuffer buffer(&*bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  const QSize full = reader.size();
  // Only ever scaled down: the page draws it fitted anyway, and a large photo costs its decode.
  if (target.isValid() && !target.isEmpty() && full.isValid() &&
      (full.width() > target.width() || full.height() > target.height()))
    reader.setScaledSize(full.scaled(target, Qt::KeepAspectRatio));
  QImage image;
  if (!reader.read(&image))
    return {};
  return image;
}
