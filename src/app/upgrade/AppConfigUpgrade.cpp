// TFAppConfig, update check (TryUpgradeVersion): the newest version against the running one, then
// the upgrade dialog.
#include "app/config/AppConfig.h"

#include "app/upgrade/NewVersion.h"
#include "core/Exception.h"
#include "settings/APIRegistry.h"
#include "settings/SettingsNames.h"
#include "update/VersionNumber.h"

#include <cstdlib>

using namespace Qt::StringLiterals;

void TFAppConfig::TryUpgradeVersion(QObject *Sender) {
  const TUpgradeSeams &upgrade = m_seams.upgrade;
  if (!upgrade.ultimaVersio)
    throw Exception(u"This build has no update service"_s);
  QString newest;
  QString releaseText;
  if (!upgrade.ultimaVersio(AppIdentity().AppShortName, newest, releaseText))
    return;
  const qint64 running = update::VersionNumber(AppIdentity().AppVersion);
  // Only the double-click (a sender) shows the dialog for a version that is not newer.
  if (running >= update::VersionNumber(newest) && Sender == nullptr)
    return;
  const QString language = TAPIRegistry::GetString(AppIdentity().AppSettingsFolder, SettingsNames::Language);
  const auto noStop = [](TActivityIndicator *, QPushButton *) { return false; };
  if (TFNewVersion::Execute(this, newest, releaseText, noStop, language, m_seams))
    m_seams.endProcess(EXIT_SUCCESS);
}
