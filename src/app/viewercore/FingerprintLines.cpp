#include "app/viewercore/FingerprintLines.h"

#include <algorithm>

QStringList fingerprintLines(const QString &fingerprint, int pairsPerLine) {
  const QStringList pairs = fingerprint.split(u':');
  const bool allPairs = std::all_of(pairs.begin(), pairs.end(), [](const QString &pair) {
    return pair.size() == 2 &&
           std::all_of(pair.begin(), pair.end(), [](QChar c) { return c.isLetterOrNumber(); });
  });
  if (!allPairs || pairsPerLine < 1)
    return {fingerprint};
  QStringList lines;
  for (qsizetype i = 0; i < pairs.size(); i += pairsPerLine) {
    QString line = pairs.mid(i, pairsPerLine).join(u':');
    if (i + pairsPerLine < pairs.size())
      line += u':';
    lines.append(line);
  }
  return lines;
}
