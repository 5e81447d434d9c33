#pragma once

#include "app/viewercore/ImagePool.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <array>
#include <memory>
#include <optional>
#include <vector>

// Working memory kept from one photo to the next: the Y, Cb and Cr planes before and after scaling,
// and the finished pictures.
struct JpegScratch {
  std::array<std::vector<unsigned char>, 3> decoded, scaled;
  ImagePool pictures;
};

// A JPEG decoded by libjpeg-turbo's TurboJPEG straight into the image's rows, reduced inside its
// inverse DCT by a half, a quarter or an eighth where that still covers the frame. About a third
// quicker than Qt's reader on the same library, which decodes row by row and converts each row.
// Refuses what it cannot decode: data that is no JPEG, a frame it cannot read, CMYK, a fatal error
// in the scan. The caller then hands the bytes to Qt, which decodes them or fails as it always did.
// A warning (a scan cut short, stray bytes before a marker) still gives the picture, as in Qt.
class JpegDecoder {
public:
  explicit JpegDecoder(const QByteArray &bytes);
  ~JpegDecoder();
  JpegDecoder(const JpegDecoder &) = delete;
  JpegDecoder &operator=(const JpegDecoder &) = delete;

  // The frame's size from the header; nothing when the data is not for this decoder.
  std::optional<QSize> size() const;

  // The picture at reducedSize(size(), covering), in Format_RGB32, written into one of the pool's;
  // nothing when refused.
  std::optional<QImage> decodeCovering(QSize covering, ImagePool &pictures);

  // Whether decodeScaled can give fitted: the frame is read and past the reduction that covers it
  // less than half is left to scale (more would skip samples and alias). A fitted size larger than
  // the frame is reached by enlarging the planes.
  bool scalesInOnePass(QSize fitted) const;
  // The picture at exactly fitted, in Format_RGB32, in one pass: the inverse DCT reduces, the Y, Cb
  // and Cr planes are scaled bilinearly before the colour conversion, which then runs on the
  // picture's final size only. Nothing when refused (or when scalesInOnePass says no).
  std::optional<QImage> decodeScaled(QSize fitted, JpegScratch &scratch);

  // The smallest size the decoder reaches by a half, quarter or eighth (rounded up) that is still
  // at least covering on both sides; the source itself when none covers it.
  static QSize reducedSize(QSize source, QSize covering);

private:
  struct Handle;
  const QByteArray m_bytes;
  std::unique_ptr<Handle> m_handle;
  std::optional<QSize> m_size;
  int m_subsampling = -1;
};
