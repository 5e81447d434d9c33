#include "settings/Crypt.h"

#include "settings/UnencodablePassword.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cstdint>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

const QString kAlphabet = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"_s;

bool validKey(const QString &key) {
  if (key.size() < 16)
    return false;
  for (qsizetype i = 0; i < key.size(); ++i) {
    if (key.indexOf(key[i], i + 1) >= 0 || !kAlphabet.contains(key[i]))
      return false;
  }
  return true;
}

// Last character to the front.
void rotate(QString &key) { std::rotate(key.begin(), key.end() - 1, key.end()); }

// Uniform in [0, n); 0 when n is 0 or less.
std::int64_t randomBelow(std::int64_t n) {
  return n <= 0 ? 0 : static_cast<std::int64_t>(QRandomGenerator::global()->bounded(static_cast<quint64>(n)));
}

int runLength(std::int64_t count) {
  return static_cast<int>(std::clamp<std::int64_t>(count, 0, kAlphabet.size()));
}

} // namespace

QString TCrypt::ProgramSecurityString() {
  // Set by the build (VISTREL_SECURITY_STRING). It must never change once passwords are stored:
  // a password encoded with one key reads back only with the same key.
  return QStringLiteral(VISTREL_SECURITY_STRING);
}

QString TCrypt::MakeRNDString(QString Chars, int Count) {
  QString result;
  for (int i = 0; i < Count && !Chars.isEmpty(); ++i) {
    const qsizetype last = Chars.size() - 1;
    const qsizetype at = last - static_cast<qsizetype>(randomBelow(Chars.size()));
    result += Chars[at];
    Chars.remove(at, 1);
  }
  return result;
}

QString TCrypt::EncodePWDEx(QString Data, QString SecurityString, int MinV, int MaxV) {
  std::int64_t lo = MinV;
  std::int64_t hi = MaxV;
  if (lo > hi)
    std::swap(lo, hi);
  if (lo < 0)
    lo = 0;
  if (hi > 100)
    hi = 100;
  if (lo > hi) // both were above 100 or both below 0
    std::swap(lo, hi);

  if (!validKey(SecurityString))
    return {};

  QString filler = kAlphabet;
  for (QChar c : std::as_const(SecurityString))
    filler.remove(c);

  const qsizetype spellable = 16 * SecurityString.size();
  for (qsizetype i = 0; i < Data.size(); ++i) {
    if (Data[i].unicode() < spellable)
      continue;
    // Named as the user typed it: both halves of a character outside the basic plane.
    const bool pair = Data[i].isHighSurrogate() && i + 1 < Data.size() && Data[i + 1].isLowSurrogate();
    throw UnencodablePassword(
        u"This password cannot be stored: it holds a character the stored encoding cannot spell ("_s +
        Data.mid(i, pair ? 2 : 1) + u')');
  }

  QString key = SecurityString;
  QString code;
  code.reserve(2 * Data.size());
  for (QChar c : std::as_const(Data)) {
    const char16_t unit = c.unicode();
    code += key[unit & 15];
    rotate(key);
    code += key[unit >> 4];
    rotate(key);
  }

  QString result = MakeRNDString(filler, runLength(randomBelow(hi - lo) + lo + 1));
  for (QChar c : std::as_const(code)) {
    result += c;
    result += MakeRNDString(filler, runLength(randomBelow(hi - lo) + lo));
  }
  return result;
}

QString TCrypt::DecodePWDEx(QString Data, QString SecurityString) {
  if (!validKey(SecurityString))
    return FailureMark();

  QString kept;
  for (QChar c : std::as_const(Data)) {
    if (SecurityString.contains(c))
      kept += c;
  }
  if (kept.size() % 2 != 0)
    return FailureMark();
  if (kept.isEmpty())
    return {};

  QString key = SecurityString;
  QString result;
  result.reserve(kept.size() / 2);
  for (qsizetype i = 0; i < kept.size(); i += 2) {
    const qsizetype low = key.indexOf(kept[i]);
    rotate(key);
    const qsizetype high = key.indexOf(kept[i + 1]);
    rotate(key);
    if (low < 0 || high < 0)
      return FailureMark();
    result += QChar(static_cast<char16_t>(low + 16 * high));
  }
  return result;
}
