#include "Sessions.h"

#include <QRandomGenerator>

namespace bs2sim {

QString Sessions::open() {
  QString id;
  do {
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    id = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(words), sizeof(words)).toHex());
  } while (m_feedStarted.contains(id));
  m_feedStarted.insert(id, false);
  m_last = id;
  return id;
}

void Sessions::setFeedStarted(const QString &id, bool started) {
  auto it = m_feedStarted.find(id);
  if (it != m_feedStarted.end())
    *it = started;
}

} // namespace bs2sim
