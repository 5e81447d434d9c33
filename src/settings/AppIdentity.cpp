#include "settings/AppIdentity.h"

using namespace Qt::StringLiterals;

namespace {
TAppIdentity &identity() {
  static TAppIdentity value;
  return value;
}
} // namespace

const TAppIdentity &AppIdentity() { return identity(); }

void SetAppIdentity(const QString &shortName, const QString &title, const QString &version,
                    const QString &configCaption, bool checkNewVersion) {
  TAppIdentity &id = identity();
  id.AppShortName = shortName;
  id.AppTitle = title;
  id.AppVersion = version;
  id.AppConfigCaption = configCaption;
  id.AppCheckNewVersion = checkNewVersion;
  id.AppServiceName = u"BS2_"_s + shortName + u"_Service"_s;
  id.AppServiceDisplayName = u"PELMAR-BS2 - "_s + title;
  id.AppSettingsFolder = u"BS2_"_s + shortName;
  id.AppRootKey = TRegistryRoot::CurrentUser;
  id.AppHasService = false;
}
