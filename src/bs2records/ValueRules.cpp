#include "bs2records/ValueRules.h"

#include <QDate>
#include <QTime>

#include <limits>

using namespace Qt::StringLiterals;

namespace bs2 {

namespace {

constexpr qint64 kEpochJulianDay = 2440588; // 1970-01-01

// Optional sign and at least one decimal digit, within [low, high].
template <typename Char>
std::optional<std::int64_t> readInteger(const Char *text, qsizetype size, std::int64_t low,
                                        std::int64_t high) {
  qsizetype i = 0;
  bool negative = false;
  if (i < size && (text[i] == Char('+') || text[i] == Char('-'))) {
    negative = text[i] == Char('-');
    ++i;
  }
  if (i == size)
    return std::nullopt;
  // Accumulated as a negative number so that the lowest value reads without overflow.
  std::int64_t value = 0;
  for (; i < size; ++i) {
    if (text[i] < Char('0') || text[i] > Char('9'))
      return std::nullopt;
    int digit = text[i] - Char('0');
    if (value < (std::numeric_limits<std::int64_t>::min() + digit) / 10)
      return std::nullopt;
    value = value * 10 - digit;
  }
  if (!negative) {
    if (value == std::numeric_limits<std::int64_t>::min())
      return std::nullopt;
    value = -value;
  }
  if (value < low || value > high)
    return std::nullopt;
  return value;
}

constexpr std::int64_t kIntMin = std::numeric_limits<int>::min();
constexpr std::int64_t kIntMax = std::numeric_limits<int>::max();

// A decimal number (sign, digits with an optional fraction, optional exponent): nullopt when the
// text is not one, else whether it differs from 0.
template <typename Char> std::optional<bool> readNumberIsNonZero(const Char *text, qsizetype n) {
  auto digitAt = [&](qsizetype i) { return i < n && text[i] >= Char('0') && text[i] <= Char('9'); };
  qsizetype i = 0;
  if (i < n && (text[i] == Char('+') || text[i] == Char('-')))
    ++i;
  bool anyDigit = false, nonZero = false;
  for (; digitAt(i); ++i) {
    anyDigit = true;
    nonZero = nonZero || text[i] != Char('0');
  }
  if (i < n && text[i] == Char('.')) {
    for (++i; digitAt(i); ++i) {
      anyDigit = true;
      nonZero = nonZero || text[i] != Char('0');
    }
  }
  if (!anyDigit)
    return std::nullopt;
  if (i < n && (text[i] == Char('e') || text[i] == Char('E'))) {
    ++i;
    if (i < n && (text[i] == Char('+') || text[i] == Char('-')))
      ++i;
    if (!digitAt(i))
      return std::nullopt;
    while (digitAt(i))
      ++i;
  }
  if (i != n)
    return std::nullopt;
  return nonZero;
}

// "true" or "false" in any letter case.
template <typename Char> std::optional<bool> readBooleanWord(const Char *text, qsizetype n) {
  auto is = [&](std::string_view word) {
    if (n != static_cast<qsizetype>(word.size()))
      return false;
    for (qsizetype i = 0; i < n; ++i) {
      Char c = text[i];
      if (c >= Char('A') && c <= Char('Z'))
        c = Char(c - Char('A') + Char('a'));
      if (c != Char(word[static_cast<std::size_t>(i)]))
        return false;
    }
    return true;
  };
  if (is("true"))
    return true;
  if (is("false"))
    return false;
  return std::nullopt;
}

template <typename Char> std::optional<bool> readBoolean(const Char *text, qsizetype n) {
  if (std::optional<bool> number = readNumberIsNonZero(text, n))
    return number;
  return readBooleanWord(text, n);
}

// Reads ISO 8601 extended text left to right, from UTF-16 or straight from UTF-8 bytes.
template <typename Char> class IsoReader {
public:
  IsoReader(const Char *text, qsizetype size) : m_text(text), m_size(size) {}

  std::optional<QDateTime> read() {
    int year = 0, month = 0, day = 0;
    if (!number(4, year) || !eat(u'-') || !number(2, month) || !eat(u'-') || !number(2, day))
      return std::nullopt;
    QDate date(year, month, day);
    if (!date.isValid())
      return std::nullopt;
    int hour = 0, minute = 0, second = 0, msec = 0, offsetSecs = 0;
    if (!atEnd()) {
      if (!eat(u'T') && !eat(u't') && !eat(u' '))
        return std::nullopt;
      if (!number(2, hour) || !eat(u':') || !number(2, minute))
        return std::nullopt;
      if (eat(u':')) {
        if (!number(2, second))
          return std::nullopt;
        if ((eat(u'.') || eat(u',')) && !fraction(msec))
          return std::nullopt;
      }
      if (hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
      if (!zone(offsetSecs))
        return std::nullopt;
    }
    if (!atEnd())
      return std::nullopt;
    // Straight from the day number: much cheaper than QDateTime's own date and time arithmetic.
    std::int64_t msecs = (date.toJulianDay() - kEpochJulianDay) * 86400000LL +
                         ((hour * 60LL + minute) * 60 + second - offsetSecs) * 1000 + msec;
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
  }

private:
  bool atEnd() const { return m_pos == m_size; }
  bool digitHere() const { return !atEnd() && m_text[m_pos] >= Char('0') && m_text[m_pos] <= Char('9'); }
  bool eat(char16_t c) {
    if (atEnd() || char16_t(m_text[m_pos]) != c)
      return false;
    ++m_pos;
    return true;
  }
  bool number(int digits, int &out) {
    out = 0;
    for (int k = 0; k < digits; ++k, ++m_pos) {
      if (!digitHere())
        return false;
      out = out * 10 + (m_text[m_pos] - Char('0'));
    }
    return true;
  }
  // Any number of digits; milliseconds are its first three, the rest is dropped.
  bool fraction(int &msec) {
    int taken = 0;
    msec = 0;
    qsizetype start = m_pos;
    for (; digitHere(); ++m_pos) {
      if (taken < 3) {
        msec = msec * 10 + (m_text[m_pos] - Char('0'));
        ++taken;
      }
    }
    for (; taken < 3; ++taken)
      msec *= 10;
    return m_pos > start;
  }
  bool zone(int &offsetSecs) {
    offsetSecs = 0;
    if (atEnd())
      return true;
    if (eat(u'Z') || eat(u'z'))
      return true;
    int sign = eat(u'+') ? 1 : (eat(u'-') ? -1 : 0);
    int hours = 0, minutes = 0;
    if (sign == 0 || !number(2, hours))
      return false;
    if (!atEnd()) {
      eat(u':');
      if (!number(2, minutes))
        return false;
    }
    if (hours > 23 || minutes > 59)
      return false;
    offsetSecs = sign * (hours * 3600 + minutes * 60);
    return true;
  }

  const Char *m_text;
  qsizetype m_size;
  qsizetype m_pos = 0;
};

} // namespace

Exception integerError(QStringView text) {
  return Exception(u"'"_s + text + u"' is not a valid integer value"_s);
}

int toInteger(QStringView text) {
  std::optional<std::int64_t> v = readInteger(text.utf16(), text.size(), kIntMin, kIntMax);
  if (!v)
    throw integerError(text);
  return static_cast<int>(*v);
}

std::optional<int> tryInteger(const json::Value &value) {
  if (value.kind() != json::Kind::Number && value.kind() != json::Kind::String)
    return std::nullopt;
  QByteArrayView bytes = value.utf8();
  std::optional<std::int64_t> v = readInteger(bytes.data(), bytes.size(), kIntMin, kIntMax);
  if (!v)
    return std::nullopt;
  return static_cast<int>(*v);
}

int toInteger(const json::Value &value) {
  std::optional<int> v = tryInteger(value);
  if (!v)
    throw integerError(value.text());
  return *v;
}

std::int64_t toInteger64(QStringView text) {
  std::optional<std::int64_t> v =
      readInteger(text.utf16(), text.size(), std::numeric_limits<std::int64_t>::min(),
                  std::numeric_limits<std::int64_t>::max());
  if (!v)
    throw integerError(text);
  return *v;
}

Exception booleanError(QStringView text) {
  return Exception(u"'"_s + text + u"' is not a valid boolean value"_s);
}

bool toBoolean(QStringView text) {
  if (std::optional<bool> v = readBoolean(text.utf16(), text.size()))
    return *v;
  throw booleanError(text);
}

bool toBoolean(const json::Value &value) {
  switch (value.kind()) {
  case json::Kind::Boolean:
    return value.toBool();
  case json::Kind::Number:
  case json::Kind::String: {
    QByteArrayView bytes = value.utf8();
    if (std::optional<bool> v = readBoolean(bytes.data(), bytes.size()))
      return *v;
    break;
  }
  default:
    break;
  }
  throw booleanError(value.text());
}

bool isTrueText(const json::Value &value) {
  switch (value.kind()) {
  case json::Kind::Boolean:
    return value.toBool();
  case json::Kind::String:
    return value.utf8() == QByteArrayView("true");
  default:
    return false;
  }
}

QDateTime zeroDateTime() { return QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC); }

std::optional<QDateTime> readIsoDateTime(QStringView text) {
  return IsoReader<char16_t>(text.utf16(), text.size()).read();
}

QDateTime toIsoDateTime(QStringView text) {
  std::optional<QDateTime> moment = readIsoDateTime(text);
  if (!moment)
    throw Exception(u"'"_s + text + u"' is not a valid ISO 8601 date-time value"_s);
  return *moment;
}

QDateTime toServerDateTime(QStringView text) {
  if (std::optional<QDateTime> moment = readIsoDateTime(text))
    return *moment;
  std::int64_t msecs = toInteger64(text);
  // Whole seconds, truncated toward zero; Qt holds the whole 64-bit range.
  return QDateTime::fromSecsSinceEpoch(msecs / 1000, Qt::UTC);
}

QDateTime toServerDateTime(const json::Value &value) {
  if (value.kind() == json::Kind::String || value.kind() == json::Kind::Number) {
    QByteArrayView bytes = value.utf8();
    if (std::optional<QDateTime> moment = IsoReader<char>(bytes.data(), bytes.size()).read())
      return *moment;
  }
  return toServerDateTime(value.text());
}

QString flagText(const json::Value &value) {
  bool isTrue = false, isFalse = false;
  if (value.kind() == json::Kind::Boolean) {
    isTrue = value.toBool();
    isFalse = !isTrue;
  } else if (value.kind() == json::Kind::String) {
    isTrue = value.utf8() == QByteArrayView("true");
    isFalse = value.utf8() == QByteArrayView("false");
  }
  if (isTrue)
    return QStringLiteral("true");
  if (isFalse)
    return QStringLiteral("false");
  return value.text();
}

QString isoText(const QDateTime &moment, QStringView suffix) {
  QDate d = moment.date();
  QTime t = moment.time();
  return QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d.%03d", d.year(), d.month(), d.day(), t.hour(),
                           t.minute(), t.second(), t.msec()) +
         suffix;
}

QString isoUtcText(const QDateTime &moment) { return isoText(moment.toUTC(), u"Z"); }

json::Value requiredMember(const json::Value &object, std::string_view dotted) {
  std::optional<json::Value> member = object.path(dotted);
  if (!member)
    throw Exception(u"Required member \""_s +
                    QString::fromUtf8(dotted.data(), static_cast<qsizetype>(dotted.size())) +
                    u"\" is missing"_s);
  return *member;
}

} // namespace bs2
