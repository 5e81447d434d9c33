#include "app/serverlink/PhotoFromBase64.h"

#include "app/viewercore/Base64.h"
#include "app/viewercore/PhotoDecode.h"
#include "core/Exception.h"

QImage decodedPhoto(const QString &base64, QSize target, PhotoDecoder &decoder) {
  const std::optional<QByteArray> bytes = DecodeBase64(base64);
  if (!bytes)
    return {};
  try {
    return decoder.decode(*bytes, target, PhotoFit::Exact);
  } catch (const Exception &) {
    return {}; // not an image: the page clears the photo
  }
}
