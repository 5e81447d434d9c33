#include "app/viewercore/Base64.h"

#include <array>
#include <cstdint>

namespace {

constexpr std::uint8_t kInvalid = 0xFF;

constexpr std::array<std::uint8_t, 128> makeTable() {
  std::array<std::uint8_t, 128> table{};
  table.fill(kInvalid);
  constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::uint8_t i = 0; i < 64; ++i)
    table[static_cast<std::size_t>(alphabet[i])] = i;
  return table;
}

constexpr std::array<std::uint8_t, 128> kTable = makeTable();

std::uint32_t sextet(char16_t c) { return c < 128 ? kTable[c] : kInvalid; }
std::uint32_t sextet(char c) { return sextet(static_cast<char16_t>(static_cast<unsigned char>(c))); }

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
    const std::uint32_t a = sextet(in[i]), b = sextet(in[i + 1]), c = sextet(in[i + 2]),
                        d = sextet(in[i + 3]);
    if ((a | b | c | d) & 0x80)
      return std::nullopt;
    const std::uint32_t group = a << 18 | b << 12 | c << 6 | d;
    *write++ = static_cast<char>(group >> 16);
    *write++ = static_cast<char>(group >> 8);
    *write++ = static_cast<char>(group);
  }
  if (tail) {
    std::uint32_t group = 0;
    for (qsizetype i = 0; i < tail; ++i) {
      const std::uint32_t s = sextet(in[whole + i]);
      if (s & 0x80)
        return std::nullopt;
      group |= s << (18 - 6 * i);
    }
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
