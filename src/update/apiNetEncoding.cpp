#include "update/apiNetEncoding.h"

#include "core/Exception.h"

#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

} // namespace

QString TAPINetEncoding::URLDecode(const QString &input) {
  // Other characters stand for themselves: as UTF-8 they join the decoded bytes unchanged.
  const QByteArray in = input.toUtf8();
  QByteArray bytes;
  bytes.reserve(in.size());
  for (qsizetype i = 0; i < in.size(); ++i) {
    const char c = in[i];
    if (c == '+') {
      bytes += ' ';
    } else if (c != '%') {
      bytes += c;
    } else if (i + 1 < in.size() && in[i + 1] == '%') {
      bytes += '%';
      ++i;
    } else {
      const int high = i + 1 < in.size() ? hexDigit(in[i + 1]) : -1;
      const int low = i + 2 < in.size() ? hexDigit(in[i + 2]) : -1;
      if (high < 0 || low < 0)
        throw Exception(u"Invalid URL encoding at position "_s + QString::number(i) + u": \""_s +
                        QString::fromUtf8(in.mid(i, 3)) + u"\""_s);
      bytes += char(high * 16 + low);
      i += 2;
    }
  }
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8(bytes);
  if (utf8.hasError())
    throw Exception(u"The URL-encoded text is not UTF-8"_s);
  return text.replace(u"&#39;"_s, u"'"_s);
}
