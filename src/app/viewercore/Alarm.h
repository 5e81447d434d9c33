#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

struct Punch;

// An alarm event (a code of "event_type_alarms") as the viewer's red frame shows it.
struct Alarm {
  QString typeName; // "event_type_id.name", else "UNKNOWN EVENT"
  QString device;   // the device's name, else its id
  QString person;   // "Name (Id. 7)"; empty when the event names nobody
  QString time;     // its own time, local "yyyy-MM-dd HH:mm:ss"
  QDateTime at;     // its own time, for telling a newer alarm from an older one; invalid when unknown
  QString key;
};

// person: the fetched person's line, or empty to use the event's own name and id.
Alarm alarmOf(const Punch &punch, const QString &person);

// The alarm on screen: held until the operator acknowledges it or a newer one replaces it.
class AlarmHold {
public:
  // True when the alarm is on screen now: nothing was held, or it is not older than the one held
  // (an older one that arrived late never hides the newer one).
  bool offer(const Alarm &alarm);
  void acknowledge() { m_held.reset(); }
  const std::optional<Alarm> &held() const { return m_held; }

private:
  std::optional<Alarm> m_held;
};
