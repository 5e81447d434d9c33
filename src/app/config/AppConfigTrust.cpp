// TFAppConfig, trust section: a server with its own certificate is trusted by its pinned public key.
// The pin belongs to one server (address and port); it is stored with the connection only after a
// successful login test.
#include "app/config/AppConfig.h"

#include "bs2api/BS2_API_Socket_D12.h"
#include "core/Exception.h"
#include "net/PublicKeyPin.h"
#include "net/ServerCertificate.h"
#include "settings/APIRegistry.h"
#include "settings/SettingsNames.h"

#include <QLineEdit>
#include <QRadioButton>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

const QString kFirstTrustQuestion =
    u"The server's certificate could not be verified. Trust it only if its SHA-256 fingerprint below "
    u"is the one shown on the server's own certificate page; from then on exactly a server with this "
    u"certificate's key is accepted."_s;

} // namespace

QString TFAppConfig::pinServer() const {
  return E_bs2_api_ip->text().trimmed() + u":"_s + E_bs2_api_port->text().trimmed();
}

void TFAppConfig::loadPinnedKey(const QString &stored) {
  m_pinServer = pinServer();
  if (stored.isEmpty())
    return;
  try {
    gAPI->setPinnedPublicKey(stored);
  } catch (const Exception &e) {
    // No pin is used, and the stored value stays for an administrator to see and remove.
    m_storedPinUnreadable = true;
    m_seams.showMessage(window(), u"%1: %2"_s.arg(SettingsNames::ApiPinnedKey, e.message()));
  }
}

void TFAppConfig::beforeLoginTest() {
  if (m_pinSetAside || gAPI->pinnedPublicKey().isEmpty() || pinServer() == m_pinServer)
    return;
  // Another server: its test runs without the old one's pin, which comes back if the test fails.
  const SetAsidePin aside{gAPI->pinnedPublicKey(), m_pinServer, false};
  try {
    gAPI->setPinnedPublicKey(QString());
  } catch (const Exception &) {
    return; // the client could not be renewed: the test runs with the old pin and is refused
  }
  m_pinSetAside = aside;
  m_pinServer = pinServer();
}

void TFAppConfig::GravarPinnedKey(TAPIRegistry &store) {
  m_pinSetAside.reset();
  m_pinServer = pinServer();
  const QString pin = gAPI->pinnedPublicKey();
  if (pin.isEmpty() && m_storedPinUnreadable)
    return;
  m_storedPinUnreadable = false;
  store.WriteString(SettingsNames::ApiPinnedKey, pin);
}

void TFAppConfig::afterFailedLoginTest() {
  try {
    offerTrustAfterFailure();
  } catch (const Exception &) {
    // the client refused to change its pin (it could not be renewed): the test stays refused
  }
}

void TFAppConfig::offerTrustAfterFailure() {
  // The pin in force during the failed test decides what the dialog says.
  const QString testedPin = gAPI->pinnedPublicKey();
  if (const std::optional<SetAsidePin> aside = std::exchange(m_pinSetAside, std::nullopt)) {
    m_pinServer = aside->server;
    gAPI->setPinnedPublicKey(aside->pin); // a valid pin: it was in force before
    if (aside->afterTrust)
      return; // the test after Trust failed: no second question for the same attempt
  }
  // Only an operator who sees the page is asked; the start-up test runs before the window shows.
  if (!RB_https->isChecked() || !isVisible() || !m_seams.trustCertificate)
    return;
  net::CertificateSummary summary;
  try {
    summary = gAPI->fetchServerCertificate(E_bs2_api_ip->text(), E_bs2_api_port->text());
  } catch (const Exception &) {
    return; // nothing to show: no TLS server answers there
  }
  if (!net::offersTrust(summary, testedPin))
    return;
  const QString question = testedPin.isEmpty()
                               ? kFirstTrustQuestion
                               : net::changedCertificateMessage(testedPin, summary.certificate);
  if (!m_seams.trustCertificate(window(), question, net::summaryRows(summary)))
    return;

  const SetAsidePin aside{gAPI->pinnedPublicKey(), m_pinServer, true};
  gAPI->setPinnedPublicKey(summary.publicKeyPin);
  m_pinSetAside = aside;
  m_pinServer = pinServer();
  btn_try_api_loginClick();
}
