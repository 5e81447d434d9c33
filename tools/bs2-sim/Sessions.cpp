#include "Sessions.h"

#include <QRandomGenerator>

namespace bs2sim {

QString Sessions::open() {
  // Ended sessions are forgotten here, so that a long run with a lifetime does not grow without end.
  m_sessions.removeIf([](QHash<QString, Session>::iterator it) { return it->expires.hasExpired(); });
  QString id;
  do {
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    id = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(words), sizeof(words)).toHex());
  } while (m_sessions.contains(id));
  Session session;
  if (m_lifetimeMs > 0)
    session.expires = QDeadlineTimer(m_lifetimeMs);
  m_sessions.insert(id, session);
  m_last = id;
  return id;
}

const Sessions::Session *Sessions::alive(const QString &id) const {
  const auto it = m_sessions.constFind(id);
  if (it == m_sessions.cend() || it->expires.hasExpired())
    return nullptr;
  return &*it;
}

bool Sessions::contains(const QString &id) const { return alive(id) != nullptr; }

bool Sessions::feedStarted(const QString &id) const {
  const Session *session = alive(id);
  return session && session->feedStarted;
}

void Sessions::setFeedStarted(const QString &id, bool started) {
  auto it = m_sessions.find(id);
  if (it != m_sessions.end() && !it->expires.hasExpired())
    it->feedStarted = started;
}

} // namespace bs2sim
