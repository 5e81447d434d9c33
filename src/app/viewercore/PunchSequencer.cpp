#include "app/viewercore/PunchSequencer.h"

#include <algorithm>

namespace viewercore {

std::chrono::steady_clock::time_point showDeadline(const Punch &punch,
                                                   const std::optional<QDateTime> &serverNow,
                                                   std::chrono::steady_clock::time_point now,
                                                   std::chrono::milliseconds lateAfter) {
  if (!serverNow || !punch.time.isValid())
    return now + lateAfter;
  // A punch stamped ahead of the server's clock (a device's clock off) counts as just made.
  const qint64 age = std::max<qint64>(0, punch.time.msecsTo(*serverNow));
  return now + lateAfter - std::chrono::milliseconds(age);
}

} // namespace viewercore
