#include "app/viewercore/Alarm.h"

#include "app/viewercore/MissedPunches.h"
#include "app/viewercore/Punch.h"

using namespace Qt::StringLiterals;

Alarm alarmOf(const Punch &punch, const QString &person) {
  // The list's row already says the device and the person the way the desk writes them.
  const MissedPunch row = listedPunch(punch, MissedPunch::Kind::Late);
  Alarm alarm;
  alarm.typeName = punch.typeName && !punch.typeName->isEmpty() ? *punch.typeName : u"UNKNOWN EVENT"_s;
  alarm.device = row.device;
  alarm.person = person.isEmpty() ? row.person : person;
  alarm.time = row.time;
  alarm.at = punch.time;
  alarm.key = punch.key;
  return alarm;
}

bool AlarmHold::offer(const Alarm &alarm) {
  if (m_held && m_held->at.isValid() && alarm.at.isValid() && alarm.at < m_held->at)
    return false;
  m_held = alarm;
  return true;
}
