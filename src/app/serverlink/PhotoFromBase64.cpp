#include "app/serverlink/PhotoFromBase64.h"

#include "app/viewercore/Base64.h"
#include "app/viewercore/PhotoDecode.h"
#include "core/Exception.h"

namespace {

QImage imageOf(const std::optional<QByteArray> &bytes, QSize target, PhotoDecoder &decoder) {
  if (!bytes)
    return {};
  try {
    return decoder.decode(*bytes, target, PhotoFit::Exact);
  } catch (const Exception &) {
    return {}; // not an image: the page clears the photo
  }
}

} // namespace

QImage decodedPhoto(const QString &base64, QSize target, PhotoDecoder &decoder) {
  return imageOf(DecodeBase64(base64), target, decoder);
}

QImage decodedPhoto(QByteArrayView base64, QSize target, PhotoDecoder &decoder) {
  return imageOf(DecodeBase64(base64), target, decoder);
}
