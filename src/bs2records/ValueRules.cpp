#include "ValueRules.h"

#include <QDate>
#include <QTime>

#include <limits>

using namespace Qt::StringLiterals;

namespace bs2 {

namespace {

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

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
std::optional<bool> readNumberIsNonZero(QStringView text) {
  qsizetype i = 0, n = text.size();
  if (i < n && (text[i] == u'+' || text[i] == u'-'))
    ++i;
  bool anyDigit = false, nonZero = false;
  for (; i < n && isDigit(text[i].unicode()); ++i) {
    anyDigit = true;
    nonZero = nonZero || text[i] != u'0';
  }
  if (i < n && text[i] == u'.') {
    for (++i; i < n && isDigit(text[i].unicode()); ++i) {
      anyDigit = true;
      nonZero = nonZero || text[i] != u'0';
    }
  }
  if (!anyDigit)
    return std::nullopt;
  if (i < n && (text[i] == u'e' || text[i] == u'E')) {
    ++i;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
      ++i;
    if (i == n || !isDigit(text[i].unicode()))
      return std::nullopt;
    while (i < n && isDigit(text[i].unicode()))
      ++i;
  }
  if (i != n)
    return std::nullopt;
  return nonZero;
}

// Reads ISO 8601 extended text left to right.
class IsoReader {
public:
  explicit IsoReader(QStringView text) : m_text(text) {}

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
    QDateTime moment(date, QTime(hour, minute, second, msec), Qt::UTC);
    moment = moment.addSecs(-offsetSecs);
    if (!moment.isValid())
      return std::nullopt;
    return moment;
  }

private:
  bool atEnd() const { return m_pos == m_text.size(); }
  bool eat(char16_t c) {
    if (atEnd() || m_text[m_pos] != c)
      return false;
    ++m_pos;
    return true;
  }
  bool number(int digits, int &out) {
    out = 0;
    for (int k = 0; k < digits; ++k, ++m_pos) {
      if (atEnd() || !isDigit(m_text[m_pos].unicode()))
        return false;
      out = out * 10 + (m_text[m_pos].unicode() - u'0');
    }
    return true;
  }
  // Any number of digits; milliseconds are its first three, the rest is dropped.
  bool fraction(int &msec) {
    int taken = 0;
    msec = 0;
    qsizetype start = m_pos;
    for (; !atEnd() && isDigit(m_text[m_pos].unicode()); ++m_pos) {
      if (taken < 3) {
        msec = msec * 10 + (m_text[m_pos].unicode() - u'0');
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

  QStringView m_text;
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

bool toBoolean(QStringView text) {
  if (std::optional<bool> number = readNumberIsNonZero(text))
    return *number;
  if (text.compare(u"true", Qt::CaseInsensitive) == 0)
    return true;
  if (text.compare(u"false", Qt::CaseInsensitive) == 0)
    return false;
  throw Exception(u"'"_s + text + u"' is not a valid boolean value"_s);
}

bool toBoolean(const json::Value &value) {
  if (value.kind() == json::Kind::Boolean)
    return value.toBool();
  return toBoolean(value.text());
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

std::optional<QDateTime> readIsoDateTime(QStringView text) { return IsoReader(text).read(); }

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
  // Whole seconds, truncated toward zero.
  QDateTime moment = QDateTime::fromSecsSinceEpoch(msecs / 1000, Qt::UTC);
  if (!moment.isValid())
    throw Exception(u"'"_s + text + u"' is not a valid date-time value"_s);
  return moment;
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
