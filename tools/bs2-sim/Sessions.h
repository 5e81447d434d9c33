#pragma once

#include <QHash>
#include <QString>

namespace bs2sim {

// REST sessions handed out by login, each with its event feed switch (events/start, events/stop).
class Sessions {
public:
  QString open(); // a new random id
  void close(const QString &id) { m_feedStarted.remove(id); }
  bool contains(const QString &id) const { return m_feedStarted.contains(id); }
  void setFeedStarted(const QString &id, bool started);
  bool feedStarted(const QString &id) const { return m_feedStarted.value(id, false); }
  void clear() { m_feedStarted.clear(); }
  QString last() const { return m_last; }

private:
  QHash<QString, bool> m_feedStarted; // session id -> feed started
  QString m_last;
};

} // namespace bs2sim
