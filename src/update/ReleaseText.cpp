#include "update/ReleaseText.h"

#include "core/Exception.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace update {

QString DefaultReleaseText() {
  return u"Version %s is available for \"%s\".\r\nDo you want to upgrade your license?"_s;
}

QStringList TextLines(const QString &text) {
  static const QRegularExpression lineBreak(u"\r\n|\r|\n"_s);
  return text.split(lineBreak);
}

QString JoinLines(const QStringList &lines) { return lines.join(u'\n'); }

QStringList FilterLanguage(const QStringList &lines, const QString &language) {
  const QString ownTag = u"["_s + language + u"]"_s;
  QStringList kept;
  kept.reserve(lines.size());
  for (const QString &line : lines) {
    const bool tagged = line.size() >= 5 && line[0] == u'[' && line[4] == u']';
    if (tagged && line.mid(1, 3) != language)
      continue;
    kept.append(line.startsWith(ownTag) ? line.mid(ownTag.size()) : line);
  }
  return kept;
}

QString FormatText(const QString &text, const QStringList &arguments) {
  QString out;
  out.reserve(text.size());
  qsizetype next = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] != u'%') {
      out += text[i];
      continue;
    }
    const QChar kind = i + 1 < text.size() ? text[i + 1] : QChar();
    if (kind == u'%') {
      out += u'%';
    } else if (kind == u's' && next < arguments.size()) {
      out += arguments[next++];
    } else if (kind == u's') {
      throw Exception(u"The text asks for more than "_s + QString::number(arguments.size()) +
                      u" values at position "_s + QString::number(i));
    } else {
      throw Exception(u"The text has an unsuitable format \""_s + text.mid(i, 2) + u"\" at position "_s +
                      QString::number(i));
    }
    ++i;
  }
  return out;
}

std::optional<QString> DownloadAddress(const QString &text) {
  const qsizetype open = text.indexOf(u"[https://"_s);
  if (open < 0)
    return std::nullopt;
  const qsizetype close = text.indexOf(u']', open + 1);
  if (close < 0)
    return std::nullopt;
  return text.mid(open + 1, close - open - 1);
}

} // namespace update
