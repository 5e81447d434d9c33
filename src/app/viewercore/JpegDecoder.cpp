#include "app/viewercore/JpegDecoder.h"

#include "app/viewercore/PlaneScale.h"

#include <QImageReader>
#include <QSysInfo>

#include <algorithm>

#include <turbojpeg.h>

namespace {

// Format_RGB32 is 0xffRRGGBB in native order: B, G, R, X in memory on a little-endian machine.
// The decoder sets the X byte to 0xff.
constexpr int kRgb32PixelFormat = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? TJPF_BGRX : TJPF_XRGB;

// A call that failed with only a warning has still done its work.
bool succeeded(int result, tjhandle handle) { return result == 0 || tjGetErrorCode(handle) == TJERR_WARNING; }

// Qt's image reader refuses a picture larger than its allocation limit (256 MB unless the program
// sets another); so does this decoder, which writes its own pictures. A header may claim a frame of
// 65000x65000 in a few bytes: decoded whole that is 17 GB and half a minute of the worker's time.
bool withinAllocationLimit(QSize size) {
  const qint64 limitBytes = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
  return limitBytes <= 0 || qint64(size.width()) * size.height() * 4 <= limitBytes;
}

bool looksLikeJpeg(const QByteArray &bytes) { return bytes.size() > 3 && bytes.startsWith("\xFF\xD8\xFF"); }

} // namespace

struct JpegDecoder::Handle {
  tjhandle decompressor = tjInitDecompress();
  ~Handle() {
    if (decompressor)
      tjDestroy(decompressor);
  }
};

JpegDecoder::JpegDecoder(const QByteArray &bytes) : m_bytes(bytes) {
  if (!looksLikeJpeg(bytes))
    return;
  m_handle = std::make_unique<Handle>();
  if (!m_handle->decompressor)
    return;
  int width = 0, height = 0, subsampling = 0, colourspace = 0;
  const int result = tjDecompressHeader3(
      m_handle->decompressor, reinterpret_cast<const unsigned char *>(bytes.data()),
      static_cast<unsigned long>(bytes.size()), &width, &height, &subsampling, &colourspace);
  // CMYK (Adobe's inverted kind included) is left to Qt, which knows how to show it.
  if (!succeeded(result, m_handle->decompressor) || width <= 0 || height <= 0 || colourspace == TJCS_CMYK ||
      colourspace == TJCS_YCCK)
    return;
  m_size = QSize(width, height);
  m_subsampling = subsampling;
}

JpegDecoder::~JpegDecoder() = default;

std::optional<QSize> JpegDecoder::size() const { return m_size; }

QSize JpegDecoder::reducedSize(QSize source, QSize covering) {
  int count = 0;
  const tjscalingfactor *factors = tjGetScalingFactors(&count);
  QSize best = source;
  for (int i = 0; factors && i < count; ++i) {
    const tjscalingfactor factor = factors[i];
    // Only halves, quarters and eighths: the decoder's other reductions (3/4, 5/8...) have no SIMD
    // inverse DCT and cost more than decoding whole; a whole decode and a bilinear scale is quicker.
    if (factor.num != 1 || factor.denom == 1)
      continue;
    const QSize reduced(TJSCALED(source.width(), factor), TJSCALED(source.height(), factor));
    if (reduced.width() >= covering.width() && reduced.height() >= covering.height() &&
        reduced.width() * qint64(reduced.height()) < best.width() * qint64(best.height()))
      best = reduced;
  }
  return best;
}

std::optional<QImage> JpegDecoder::decodeCovering(QSize covering, ImagePool &pictures) {
  if (!m_size)
    return std::nullopt;
  const QSize reduced = reducedSize(*m_size, covering);
  if (!withinAllocationLimit(reduced))
    return std::nullopt;
  QImage image = pictures.take(reduced, QImage::Format_RGB32);
  if (image.isNull())
    return std::nullopt; // too large to allocate
  // Straight into the image's rows; the decoder picks the factor that gives exactly this size.
  const int result =
      tjDecompress2(m_handle->decompressor, reinterpret_cast<const unsigned char *>(m_bytes.constData()),
                    static_cast<unsigned long>(m_bytes.size()), image.bits(), reduced.width(),
                    static_cast<int>(image.bytesPerLine()), reduced.height(), kRgb32PixelFormat, 0);
  if (!succeeded(result, m_handle->decompressor))
    return std::nullopt;
  pictures.keep(image);
  return image;
}

bool JpegDecoder::scalesInOnePass(QSize fitted) const {
  // A subsampling TurboJPEG does not name has planes it cannot describe.
  if (!m_size || m_subsampling < 0 || fitted.isEmpty() || !withinAllocationLimit(fitted))
    return false;
  const QSize reduced = reducedSize(*m_size, fitted);
  return reduced.width() < fitted.width() * 2 && reduced.height() < fitted.height() * 2;
}

std::optional<QImage> JpegDecoder::decodeScaled(QSize fitted, JpegScratch &scratch) {
  if (!scalesInOnePass(fitted))
    return std::nullopt;
  const QSize reduced = reducedSize(*m_size, fitted);
  if (reduced == fitted)
    return decodeCovering(fitted, scratch.pictures);
  const int planes = m_subsampling == TJSAMP_GRAY ? 1 : 3;
  std::array<unsigned char *, 3> decodedRows{}, scaledRows{};
  std::array<int, 3> decodedWidths{}, decodedHeights{}, scaledWidths{}, scaledHeights{};
  for (int c = 0; c < planes; ++c) {
    const auto i = static_cast<std::size_t>(c);
    decodedWidths[i] = tjPlaneWidth(c, reduced.width(), m_subsampling);
    decodedHeights[i] = tjPlaneHeight(c, reduced.height(), m_subsampling);
    scaledWidths[i] = tjPlaneWidth(c, fitted.width(), m_subsampling);
    scaledHeights[i] = tjPlaneHeight(c, fitted.height(), m_subsampling);
    if (decodedWidths[i] <= 0 || decodedHeights[i] <= 0 || scaledWidths[i] <= 0 || scaledHeights[i] <= 0)
      return std::nullopt;
    // Growing only: the same photo size again writes the same memory.
    std::vector<unsigned char> &decoded = scratch.decoded[i], &scaled = scratch.scaled[i];
    decoded.resize(std::max(decoded.size(), std::size_t(decodedWidths[i]) * std::size_t(decodedHeights[i])));
    scaled.resize(std::max(scaled.size(), std::size_t(scaledWidths[i]) * std::size_t(scaledHeights[i])));
    decodedRows[i] = decoded.data();
    scaledRows[i] = scaled.data();
  }
  // The decoder picks the reduction that gives exactly this size; rows are a plane's width apart.
  if (!succeeded(tjDecompressToYUVPlanes(m_handle->decompressor,
                                         reinterpret_cast<const unsigned char *>(m_bytes.constData()),
                                         static_cast<unsigned long>(m_bytes.size()), decodedRows.data(),
                                         reduced.width(), decodedWidths.data(), reduced.height(), 0),
                 m_handle->decompressor))
    return std::nullopt;
  for (std::size_t i = 0; i < std::size_t(planes); ++i)
    scalePlaneBilinear({decodedRows[i], decodedWidths[i], decodedHeights[i], decodedWidths[i]},
                       {scaledRows[i], scaledWidths[i], scaledHeights[i], scaledWidths[i]},
                       {reduced.width(), fitted.width()}, {reduced.height(), fitted.height()});
  QImage image = scratch.pictures.take(fitted, QImage::Format_RGB32);
  if (image.isNull())
    return std::nullopt;
  std::array<const unsigned char *, 3> sources{scaledRows[0], scaledRows[1], scaledRows[2]};
  if (tjDecodeYUVPlanes(m_handle->decompressor, sources.data(), scaledWidths.data(), m_subsampling,
                        image.bits(), fitted.width(), static_cast<int>(image.bytesPerLine()), fitted.height(),
                        kRgb32PixelFormat, 0) != 0)
    return std::nullopt;
  scratch.pictures.keep(image);
  return image;
}
