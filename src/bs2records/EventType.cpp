#include "bs2records/EventType.h"

#include "bs2records/ValueRules.h"

void TEventType::Load(const json::Value &JV) {
  for (const json::Member &m : JV.members()) {
    if (m.nameIs("code"))
      Code = bs2::toInteger(m.value());
    else if (m.nameIs("name"))
      Name = m.value().text();
    else if (m.nameIs("description"))
      Description = m.value().text();
    else if (m.nameIs("alterable") || m.nameIs("alertable")) // the server spells it "alertable"
      Alterable = bs2::toBoolean(m.value());
    else if (m.nameIs("enable_alert"))
      EnableAlert = bs2::toBoolean(m.value());
  }
}
