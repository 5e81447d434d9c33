#pragma once

#include "settings/RegistryRoot.h"

#include <QString>

// The program's identity: set once at start-up, read-only afterwards. The only global state.
struct TAppIdentity {
  QString AppShortName;
  QString AppTitle;
  QString AppVersion;
  QString AppConfigCaption;
  bool AppCheckNewVersion = false;
  QString AppServiceName;
  QString AppServiceDisplayName;
  QString AppSettingsFolder;
  TRegistryRoot AppRootKey = TRegistryRoot::CurrentUser;
  bool AppHasService = false;
};

const TAppIdentity &AppIdentity();

// Assigns the five given fields and derives the others. The main window calls it once, before
// anything touches the settings store.
void SetAppIdentity(const QString &shortName, const QString &title, const QString &version,
                    const QString &configCaption, bool checkNewVersion);
