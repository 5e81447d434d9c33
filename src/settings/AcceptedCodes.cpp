#include "settings/AcceptedCodes.h"

#include <QRegularExpression>
#include <QStringList>

using namespace Qt::StringLiterals;

bool AcceptedCodes::accepts(QStringView code) const {
  return m_text.contains(QString(u'\'' + code.toString() + u'\''));
}

bool AcceptedCodes::acceptsAny() const {
  static const QRegularExpression quotedCode(u"'[^'\\s,;]+'"_s);
  return quotedCode.match(m_text).hasMatch();
}

QString AcceptedCodes::searchList() const {
  static const QRegularExpression quotedNumber(u"'(\\d+)'"_s);
  QStringList codes;
  for (const QRegularExpressionMatch &match : quotedNumber.globalMatch(m_text))
    if (!codes.contains(match.captured(1)))
      codes.append(match.captured(1));
  return codes.join(u',');
}
