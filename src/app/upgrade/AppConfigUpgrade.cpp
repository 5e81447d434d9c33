// TFAppConfig, update check (TryUpgradeVersion): the newest version against the running one, then
// the upgrade dialog.
#include "app/config/AppConfig.h"

#include "app/serverlink/ServerLink.h"
#include "app/upgrade/NewVersion.h"
#include "core/Exception.h"
#include "settings/AppIdentity.h"
#include "settings/ProgramSettings.h"
#include "settings/SettingsNames.h"
#include "update/VersionNumber.h"

#include <cstdlib>

using namespace Qt::StringLiterals;

void TFAppConfig::TryUpgradeVersion(QObject *Sender) {
  if (!m_seams.upgrade.ultimaVersio)
    throw Exception(u"This build has no update service"_s);
  if (m_upgradeRunning || !server())
    return; // the check already on its way answers this one too
  m_upgradeRunning = true;
  m_upgradeForced = Sender != nullptr;
  m_startUpgrade = m_starting && Sender == nullptr;
  server()->checkUpdate(AppIdentity().AppShortName);
}

void TFAppConfig::upgradeAnswered(const UpdateAnswer &answer, bool forced) {
  m_upgradeRunning = false;
  if (!answer) {
    m_seams.showMessage(window(), answer.error().text);
  } else if (const std::optional<UpdateRelease> &release = answer.value()) {
    try {
      // A version not of the form fails here, before any dialog.
      const qint64 running = update::VersionNumber(AppIdentity().AppVersion);
      // Only the double-click (forced) shows the dialog for a version that is not newer.
      if (running < update::VersionNumber(release->newest) || forced) {
        const QString language = m_settings ? m_settings->string(SettingsNames::Language) : QString();
        const auto noStop = [](TActivityIndicator *, QPushButton *) { return false; };
        // Modal: the rest of the start waits until it closes.
        if (TFNewVersion::Execute(this, release->newest, release->releaseText, noStop, language, m_seams))
          m_seams.endProcess(EXIT_SUCCESS);
      }
    } catch (const Exception &e) {
      m_seams.showMessage(window(), e.message());
    }
  }
  Q_EMIT upgradeCheckDone();
  if (m_startUpgrade) {
    m_startUpgrade = false;
    startLoginTest();
  }
}
