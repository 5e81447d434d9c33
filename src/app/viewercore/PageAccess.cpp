#include "app/viewercore/PageAccess.h"

#include "app/viewercore/ConnectionSettings.h"

bool fieldsDifferFromStored(const ConnectionFieldValues &fields, const ConnectionSettings &stored) {
  // The page shows the stored connection as connectionFields makes it: compared the same way.
  const ConnectionFields shown = connectionFields(stored);
  if (fields.https == shown.http)
    return true;
  if (fields.ip != shown.address || fields.port != shown.port || fields.loginId != stored.loginId)
    return true;
  return !fields.password.isEmpty() && fields.password != stored.password;
}

bool mayLeaveConfiguration(bool storedConnectionWorked, bool fieldsDiffer) {
  return storedConnectionWorked && !fieldsDiffer;
}

PunchAttention punchAttention(bool viewerShown, bool mayLeavePage, std::chrono::milliseconds idleFor,
                              std::chrono::milliseconds idleAfter) {
  if (viewerShown)
    return PunchAttention::None;
  // A page with an untested connection on it is never left by itself: the operator's typing stays
  // where it is, and the mark shows that a punch came.
  if (mayLeavePage && idleFor >= idleAfter)
    return PunchAttention::SwitchToViewer;
  return PunchAttention::MarkViewer;
}
