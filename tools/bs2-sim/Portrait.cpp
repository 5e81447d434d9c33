#include "Portrait.h"

#include "Photo.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdint>

namespace bs2sim {
namespace {

// FNV-1a over the UTF-16 units: the same name draws the same portrait in every run.
std::uint32_t seedOf(const QString &text) {
  std::uint32_t h = 2166136261u;
  for (QChar c : text) {
    h ^= c.unicode();
    h *= 16777619u;
  }
  return h;
}

// Sensor grain: without it a flat drawing compresses to a few kilobytes, far from a real photo.
void addGrain(QImage &image, QRandomGenerator &random, int amplitude) {
  for (int y = 0; y < image.height(); ++y) {
    auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const int d = random.bounded(2 * amplitude + 1) - amplitude;
      const QRgb p = line[x];
      line[x] = qRgb(std::clamp(qRed(p) + d, 0, 255), std::clamp(qGreen(p) + d, 0, 255),
                     std::clamp(qBlue(p) + d, 0, 255));
    }
  }
}

} // namespace

QByteArray portraitPhotoJpeg(const QString &name, int width, int height, int quality) {
  const std::uint32_t seed = seedOf(name);
  QRandomGenerator random(seed);
  const int hue = static_cast<int>(seed % 360);
  const double w = width, h = height;

  QImage image(width, height, QImage::Format_RGB32);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);

  QLinearGradient wall(0, 0, 0, h);
  wall.setColorAt(0, QColor::fromHsv(hue, 60, 235));
  wall.setColorAt(1, QColor::fromHsv(hue, 110, 150));
  painter.fillRect(image.rect(), wall);

  // Shoulders and chest.
  const QColor cloth = QColor::fromHsv((hue + 180) % 360, 150, 120);
  QPainterPath body;
  body.moveTo(0.05 * w, h);
  body.cubicTo(0.08 * w, 0.78 * h, 0.25 * w, 0.70 * h, 0.5 * w, 0.69 * h);
  body.cubicTo(0.75 * w, 0.70 * h, 0.92 * w, 0.78 * h, 0.95 * w, h);
  body.closeSubpath();
  painter.fillPath(body, cloth);

  // Neck, then the head with a little shading.
  const QColor skin = QColor::fromHsv(25, 90 + random.bounded(60), 170 + random.bounded(60));
  painter.setPen(Qt::NoPen);
  painter.setBrush(skin.darker(115));
  painter.drawRoundedRect(QRectF(0.41 * w, 0.52 * h, 0.18 * w, 0.2 * h), 0.04 * w, 0.04 * w);
  QRadialGradient face(0.45 * w, 0.33 * h, 0.3 * w);
  face.setColorAt(0, skin.lighter(110));
  face.setColorAt(1, skin.darker(125));
  painter.setBrush(face);
  painter.drawEllipse(QRectF(0.29 * w, 0.16 * h, 0.42 * w, 0.42 * h));

  // Hair, eyes and mouth.
  painter.setBrush(QColor::fromHsv(30, 120, 40 + random.bounded(90)));
  painter.drawChord(QRectF(0.27 * w, 0.12 * h, 0.46 * w, 0.3 * h), 0, 180 * 16);
  painter.setBrush(QColor(40, 40, 50));
  painter.drawEllipse(QRectF(0.39 * w, 0.34 * h, 0.05 * w, 0.03 * h));
  painter.drawEllipse(QRectF(0.56 * w, 0.34 * h, 0.05 * w, 0.03 * h));
  painter.setBrush(skin.darker(160));
  painter.drawChord(QRectF(0.43 * w, 0.44 * h, 0.14 * w, 0.06 * h), 180 * 16, 180 * 16);

  // The initials on the chest, as in the square PNG.
  const QImage badge = QImage::fromData(initialsPhotoPng(name, 96), "PNG");
  painter.drawImage(QRectF(0.5 * w - 0.1 * w, 0.8 * h, 0.2 * w, 0.2 * w), badge);
  painter.end();

  addGrain(image, random, 6);

  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", quality);
  return jpeg;
}

QByteArray paddedJpeg(const QByteArray &jpeg, qsizetype totalBytes) {
  constexpr qsizetype kHeader = 4;          // marker and length
  constexpr qsizetype kLargest = 65535 + 2; // the length counts itself, not the marker
  if (jpeg.size() < 4 || static_cast<unsigned char>(jpeg[0]) != 0xFF ||
      static_cast<unsigned char>(jpeg[1]) != 0xD8 || totalBytes < jpeg.size() + kHeader)
    return jpeg;
  qsizetype remaining = totalBytes - jpeg.size();
  QByteArray segments;
  segments.reserve(remaining);
  while (remaining > 0) {
    qsizetype size = std::min(remaining, kLargest);
    if (remaining - size > 0 && remaining - size < kHeader)
      size -= kHeader; // leave room for the last segment's header
    const qsizetype length = size - 2;
    segments += '\xFF';
    segments += '\xFE';
    segments += static_cast<char>((length >> 8) & 0xFF);
    segments += static_cast<char>(length & 0xFF);
    segments += QByteArray(size - kHeader, 'x');
    remaining -= size;
  }
  QByteArray out = jpeg;
  out.insert(2, segments);
  return out;
}

} // namespace bs2sim
