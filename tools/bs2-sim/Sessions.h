#pragma once

#include <QDeadlineTimer>
#include <QHash>
#include <QString>

namespace bs2sim {

// REST sessions handed out by login, each with its event feed switch (events/start, events/stop).
// With a lifetime set, a session ends that long after its login, as a real server's time-out does.
class Sessions {
public:
  QString open(); // a new random id
  void close(const QString &id) { m_sessions.remove(id); }
  bool contains(const QString &id) const;
  void setFeedStarted(const QString &id, bool started);
  bool feedStarted(const QString &id) const;
  void clear() { m_sessions.clear(); }
  QString last() const { return m_last; }
  // 0 = sessions last until logout (the default); applies to sessions opened from now on.
  void setLifetime(int ms) { m_lifetimeMs = ms; }
  int lifetime() const { return m_lifetimeMs; }

private:
  struct Session {
    bool feedStarted = false;
    QDeadlineTimer expires{QDeadlineTimer::Forever};
  };
  const Session *alive(const QString &id) const;

  QHash<QString, Session> m_sessions;
  QString m_last;
  int m_lifetimeMs = 0;
};

} // namespace bs2sim
