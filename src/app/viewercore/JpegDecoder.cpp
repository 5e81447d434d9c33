#include "app/viewercore/JpegDecoder.h"

#include <QSysInfo>

#include <turbojpeg.h>

namespace {

// Format_RGB32 is 0xffRRGGBB in native order: B, G, R, X in memory on a little-endian machine.
// The decoder sets the X byte to 0xff.
constexpr int kRgb32PixelFormat = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? TJPF_BGRX : TJPF_XRGB;

// A call that failed with only a warning has still done its work.
bool succeeded(int result, tjhandle handle) { return result == 0 || tjGetErrorCode(handle) == TJERR_WARNING; }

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

std::optional<QImage> JpegDecoder::decodeCovering(QSize covering) {
  if (!m_size)
    return std::nullopt;
  const QSize reduced = reducedSize(*m_size, covering);
  QImage image(reduced, QImage::Format_RGB32);
  if (image.isNull())
    return std::nullopt; // too large to allocate
  // Straight into the image's rows; the decoder picks the factor that gives exactly this size.
  const int result =
      tjDecompress2(m_handle->decompressor, reinterpret_cast<const unsigned char *>(m_bytes.constData()),
                    static_cast<unsigned long>(m_bytes.size()), image.bits(), reduced.width(),
                    static_cast<int>(image.bytesPerLine()), reduced.height(), kRgb32PixelFormat, 0);
  if (!succeeded(result, m_handle->decompressor))
    return std::nullopt;
  return image;
}
