#include "Photo.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>

#include <array>
#include <cstdint>

namespace bs2sim {
namespace {

// 5x7 glyphs, one row per byte, most significant of the five bits on the left.
struct Glyph {
  char ch;
  std::array<std::uint8_t, 7> rows;
};

constexpr std::array<Glyph, 37> kGlyphs{{
    {'A', {0b01110, 0b10001, 0b10001, 0b11111, 0b10001, 0b10001, 0b10001}},
    {'B', {0b11110, 0b10001, 0b10001, 0b11110, 0b10001, 0b10001, 0b11110}},
    {'C', {0b01110, 0b10001, 0b10000, 0b10000, 0b10000, 0b10001, 0b01110}},
    {'D', {0b11110, 0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b11110}},
    {'E', {0b11111, 0b10000, 0b10000, 0b11110, 0b10000, 0b10000, 0b11111}},
    {'F', {0b11111, 0b10000, 0b10000, 0b11110, 0b10000, 0b10000, 0b10000}},
    {'G', {0b01110, 0b10001, 0b10000, 0b10111, 0b10001, 0b10001, 0b01111}},
    {'H', {0b10001, 0b10001, 0b10001, 0b11111, 0b10001, 0b10001, 0b10001}},
    {'I', {0b01110, 0b00100, 0b00100, 0b00100, 0b00100, 0b00100, 0b01110}},
    {'J', {0b00111, 0b00010, 0b00010, 0b00010, 0b00010, 0b10010, 0b01100}},
    {'K', {0b10001, 0b10010, 0b10100, 0b11000, 0b10100, 0b10010, 0b10001}},
    {'L', {0b10000, 0b10000, 0b10000, 0b10000, 0b10000, 0b10000, 0b11111}},
    {'M', {0b10001, 0b11011, 0b10101, 0b10101, 0b10001, 0b10001, 0b10001}},
    {'N', {0b10001, 0b10001, 0b11001, 0b10101, 0b10011, 0b10001, 0b10001}},
    {'O', {0b01110, 0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b01110}},
    {'P', {0b11110, 0b10001, 0b10001, 0b11110, 0b10000, 0b10000, 0b10000}},
    {'Q', {0b01110, 0b10001, 0b10001, 0b10001, 0b10101, 0b10010, 0b01101}},
    {'R', {0b11110, 0b10001, 0b10001, 0b11110, 0b10100, 0b10010, 0b10001}},
    {'S', {0b01111, 0b10000, 0b10000, 0b01110, 0b00001, 0b00001, 0b11110}},
    {'T', {0b11111, 0b00100, 0b00100, 0b00100, 0b00100, 0b00100, 0b00100}},
    {'U', {0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b01110}},
    {'V', {0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b01010, 0b00100}},
    {'W', {0b10001, 0b10001, 0b10001, 0b10101, 0b10101, 0b10101, 0b01010}},
    {'X', {0b10001, 0b10001, 0b01010, 0b00100, 0b01010, 0b10001, 0b10001}},
    {'Y', {0b10001, 0b10001, 0b01010, 0b00100, 0b00100, 0b00100, 0b00100}},
    {'Z', {0b11111, 0b00001, 0b00010, 0b00100, 0b01000, 0b10000, 0b11111}},
    {'0', {0b01110, 0b10001, 0b10011, 0b10101, 0b11001, 0b10001, 0b01110}},
    {'1', {0b00100, 0b01100, 0b00100, 0b00100, 0b00100, 0b00100, 0b01110}},
    {'2', {0b01110, 0b10001, 0b00001, 0b00010, 0b00100, 0b01000, 0b11111}},
    {'3', {0b11111, 0b00010, 0b00100, 0b00010, 0b00001, 0b10001, 0b01110}},
    {'4', {0b00010, 0b00110, 0b01010, 0b10010, 0b11111, 0b00010, 0b00010}},
    {'5', {0b11111, 0b10000, 0b11110, 0b00001, 0b00001, 0b10001, 0b01110}},
    {'6', {0b00110, 0b01000, 0b10000, 0b11110, 0b10001, 0b10001, 0b01110}},
    {'7', {0b11111, 0b00001, 0b00010, 0b00100, 0b01000, 0b01000, 0b01000}},
    {'8', {0b01110, 0b10001, 0b10001, 0b01110, 0b10001, 0b10001, 0b01110}},
    {'9', {0b01110, 0b10001, 0b10001, 0b01111, 0b00001, 0b00010, 0b01100}},
    {'?', {0b01110, 0b10001, 0b00001, 0b00010, 0b00100, 0b00000, 0b00100}},
}};

const Glyph &glyphFor(QChar c) {
  // Strip accents so that "Núria" still gives N.
  const QString base = QString(c).normalized(QString::NormalizationForm_D);
  const char latin = base.isEmpty() ? '?' : base.at(0).toUpper().toLatin1();
  for (const Glyph &g : kGlyphs)
    if (g.ch == latin)
      return g;
  return kGlyphs.back();
}

QString initialsOf(const QString &name) {
  QString initials;
  for (const QString &word : name.split(u' ', Qt::SkipEmptyParts)) {
    initials += word.at(0);
    if (initials.size() == 2)
      break;
  }
  return initials.isEmpty() ? QStringLiteral("?") : initials;
}

// FNV-1a over the UTF-16 units: stable across runs, unlike qHash.
std::uint32_t stableHash(const QString &text) {
  std::uint32_t h = 2166136261u;
  for (QChar c : text) {
    h ^= c.unicode();
    h *= 16777619u;
  }
  return h;
}

std::uint32_t crc32(QByteArrayView bytes) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k)
        c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (char b : bytes)
    c = table[(c ^ static_cast<std::uint8_t>(b)) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void appendBigEndian(QByteArray &out, std::uint32_t v) {
  out += static_cast<char>((v >> 24) & 0xFF);
  out += static_cast<char>((v >> 16) & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
  out += static_cast<char>(v & 0xFF);
}

} // namespace

QByteArray initialsPhotoPng(const QString &name, int side) {
  QImage image(side, side, QImage::Format_RGB32);
  image.fill(QColor::fromHsv(static_cast<int>(stableHash(name) % 360), 140, 200));

  const QString initials = initialsOf(name);
  // Each glyph is 5 cells wide with one cell of space between glyphs.
  const int columns = static_cast<int>(initials.size()) * 6 - 1;
  const int cell = std::max(1, side / std::max(columns + 4, 11));
  const int left = (side - columns * cell) / 2;
  const int top = (side - 7 * cell) / 2;

  QPainter painter(&image);
  for (qsizetype i = 0; i < initials.size(); ++i) {
    const Glyph &glyph = glyphFor(initials.at(i));
    for (int row = 0; row < 7; ++row)
      for (int col = 0; col < 5; ++col)
        if (glyph.rows[static_cast<std::size_t>(row)] & (0b10000 >> col))
          painter.fillRect(left + (static_cast<int>(i) * 6 + col) * cell, top + row * cell, cell, cell,
                           Qt::white);
  }
  painter.end();

  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png;
}

QByteArray paddedPng(const QByteArray &png, qsizetype totalBytes) {
  constexpr qsizetype kChunkOverhead = 12; // length, type, CRC
  constexpr qsizetype kIendSize = 12;
  if (png.size() < 8 + kIendSize || totalBytes < png.size() + kChunkOverhead)
    return png;
  const qsizetype dataSize = totalBytes - png.size() - kChunkOverhead;

  QByteArray chunk;
  appendBigEndian(chunk, static_cast<std::uint32_t>(dataSize));
  // Lower-case first and second letters: ancillary and private, so readers ignore it.
  QByteArray typeAndData = QByteArrayLiteral("vsPd") + QByteArray(dataSize, 'x');
  chunk += typeAndData;
  appendBigEndian(chunk, crc32(typeAndData));

  QByteArray out = png;
  out.insert(png.size() - kIendSize, chunk);
  return out;
}

} // namespace bs2sim
