#include "update/VersionNumber.h"

#include "core/Exception.h"

#include <limits>

using namespace Qt::StringLiterals;

namespace update {
namespace {

// Drops everything up to and including the first dot; a text without one stays as it is.
QString afterDot(const QString &text) { return text.mid(text.indexOf(u'.') + 1); }

// The text before the first dot; empty when there is none.
QString beforeDot(const QString &text) {
  const qsizetype dot = text.indexOf(u'.');
  return dot < 0 ? QString() : text.left(dot);
}

qint64 integerPart(const QString &part) {
  bool ok = false;
  const qlonglong value = part.toLongLong(&ok, 10);
  const bool plain = !part.isEmpty() && !part.front().isSpace() && !part.back().isSpace();
  if (!ok || !plain || value < std::numeric_limits<qint32>::min() ||
      value > std::numeric_limits<qint32>::max())
    throw Exception(u"'"_s + part + u"' is not a valid integer value"_s);
  return value;
}

} // namespace

qint64 VersionNumber(const QString &version) {
  QString rest = afterDot(version);
  const QString major = beforeDot(rest);
  rest = afterDot(rest);
  const QString minor = beforeDot(rest);
  const QString patch = afterDot(rest);
  // Converted in order, so the first bad part is the one named. 64-bit arithmetic: large parts must
  // not wrap around and compare wrongly.
  const qint64 majorValue = integerPart(major);
  const qint64 minorValue = integerPart(minor);
  const qint64 patchValue = integerPart(patch);
  return majorValue * 10000 + minorValue * 100 + patchValue;
}

} // namespace update
