#include "app/viewercore/AutoReconnect.h"

#include "settings/SettingsNames.h"
#include "settings/TryRead.h"

bool viewerAutoReconnect(TAPIRegistry &store) {
  return TryReadBool(store, SettingsNames::ViewerAutoReconnect).value_or(true);
}
