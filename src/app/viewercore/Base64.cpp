#include "app/viewercore/Base64.h"

#include <array>
#include <cstdint>

namespace {

// For each character, its six bits already in place for each of the four positions of a group, so
// that a group is four look-ups and an OR; a character outside the alphabet sets bit 24 instead.
constexpr std::uint32_t kInvalid = 1u << 24;
using Table = std::array<std::uint32_t, 256>;

constexpr std::array<Table, 4> makeTables() {
  std::array<Table, 4> tables{};
  for (Table &table : tables)
    table.fill(kInvalid);
  constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::uint32_t i = 0; i < 64; ++i)
    for (std::size_t position = 0; position < 4; ++position)
      tables[position][static_cast<unsigned char>(alphabet[i])] = i << (18 - 6 * position);
  return tables;
}

constexpr std::array<Table, 4> kTables = makeTables();

std::size_t indexOf(char16_t c) { return c < 256 ? c : 0; } // 0 is outside the alphabet
std::size_t indexOf(char c) { return static_cast<unsigned char>(c); }

// Character c at position 0-3 of its group.
template <typename Char> std::uint32_t bitsAt(Char c, std::size_t position) {
  return kTables[position][indexOf(c)];
}

template <typename Char> std::optional<QByteArray> decode(const Char *in, qsizetype length) {
  // At most two "=" close the text; a padded text comes in whole groups of four.
  qsizetype padding = 0;
  while (padding < 2 && length > 0 && in[length - 1] == Char('=')) {
    --length;
    ++padding;
  }
  if (padding > 0 && (length + padding) % 4 != 0)
    return std::nullopt;
  const qsizetype tail = length % 4;
  if (tail == 1)
    return std::nullopt;

  QByteArray out(length / 4 * 3 + (tail ? tail - 1 : 0), Qt::Uninitialized);
  char *write = out.data();
  const qsizetype whole = length - tail;
  for (qsizetype i = 0; i < whole; i += 4) {
    const std::uint32_t group =
        bitsAt(in[i], 0) | bitsAt(in[i + 1], 1) | bitsAt(in[i + 2], 2) | bitsAt(in[i + 3], 3);
    if (group & kInvalid)
      return std::nullopt;
    *write++ = static_cast<char>(group >> 16);
    *write++ = static_cast<char>(group >> 8);
    *write++ = static_cast<char>(group);
  }
  if (tail) {
    std::uint32_t group = 0;
    for (qsizetype i = 0; i < tail; ++i)
      group |= bitsAt(in[whole + i], static_cast<std::size_t>(i));
    if (group & kInvalid)
      return std::nullopt;
    *write++ = static_cast<char>(group >> 16);
    if (tail == 3)
      *write++ = static_cast<char>(group >> 8);
  }
  return out;
}

} // namespace

std::optional<QByteArray> DecodeBase64(QStringView text) {
  return decode(reinterpret_cast<const char16_t *>(text.utf16()), text.size());
}

std::optional<QByteArray> DecodeBase64(QByteArrayView text) { return decode(text.data(), text.size()); }
