#include "app/viewercore/AutoReconnect.h"

#include "settings/SettingsNames.h"
#include "settings/TryRead.h"

#include <algorithm>

bool viewerAutoReconnect(TAPIRegistry &store) {
  return TryReadBool(store, SettingsNames::ViewerAutoReconnect).value_or(true);
}

RecoveryTimeouts recoveryTimeouts(int attempt) {
  using std::chrono::milliseconds;
  // 6, 6, 12, 24, then 30 s (the client's own default) for the whole call.
  const int doublings = std::clamp(attempt - 2, 0, 3);
  const milliseconds whole = std::min(milliseconds(6000) * (1 << doublings), milliseconds(30000));
  return {std::min(whole, milliseconds(4000)), whole};
}
