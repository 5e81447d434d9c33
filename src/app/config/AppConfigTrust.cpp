// TFAppConfig, trust section: a server with its own certificate is trusted by its pinned public key.
// The pin belongs to one server (address and port); it is stored with the connection only after a
// successful login test.
#include "app/config/AppConfig.h"

#include "app/serverlink/ServerLink.h"
#include "bs2api/BS2_API_Socket_D12.h"
#include "core/Exception.h"
#include "net/PublicKeyPin.h"
#include "net/ServerCertificate.h"
#include "settings/ProgramSettings.h"
#include "settings/SettingsNames.h"

#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

const QString kFirstTrustQuestion =
    u"The server's certificate could not be verified. Trust it only if its SHA-256 fingerprint below "
    u"is the one shown on the server's own certificate page; from then on exactly a server with this "
    u"certificate's key is accepted."_s;

// The library's refusal text sends the reader to this page; shown here, it asks the question.
QString changedTrustQuestion(const QString &trustedPin, const QString &presentedPin) {
  return u"The server's certificate changed since it was trusted, so the connection was refused "
         u"(trusted key %1, presented key %2). Trust the new certificate only if the change is "
         u"expected and its SHA-256 fingerprint below is the one shown on the server's own "
         u"certificate page."_s.arg(trustedPin, presentedPin);
}

} // namespace

QString TFAppConfig::pinServer() const {
  return E_bs2_api_ip->text().trimmed() + u":"_s + E_bs2_api_port->text().trimmed();
}

void TFAppConfig::setClientPin(const QString &pin) {
  // The client lives on the server worker: the pin is checked here, so that a value the client
  // would refuse never reaches it, and changed there in turn with the calls.
  if (!pin.isEmpty() && !net::isPublicKeyPin(pin))
    throw Exception(u"\"%1\" is not a public-key pin (sha256// and the base64 of 32 bytes)"_s.arg(pin));
  m_clientPin = pin;
  server()->run([pin](TDM_BS2API &api) {
    try {
      api.setPinnedPublicKey(pin);
    } catch (const Exception &e) {
      qWarning("%s", qUtf8Printable(e.message())); // the next call is refused as the pin's own
    }
  });
}

void TFAppConfig::loadPinnedKey(const QString &stored) {
  m_pinServer = pinServer();
  if (stored.isEmpty())
    return;
  try {
    setClientPin(stored);
  } catch (const Exception &e) {
    // No pin is used, and the stored value stays for an administrator to see and remove.
    m_storedPinUnreadable = true;
    m_seams.showMessage(window(), u"%1: %2"_s.arg(SettingsNames::ApiPinnedKey, e.message()));
  }
}

void TFAppConfig::beforeLoginTest() {
  if (m_pinSetAside || m_clientPin.isEmpty() || pinServer() == m_pinServer)
    return;
  // Another server: its test runs without the old one's pin, which comes back if the test fails.
  const SetAsidePin aside{m_clientPin, m_pinServer, false};
  setClientPin(QString());
  m_pinSetAside = aside;
  m_pinServer = pinServer();
}

void TFAppConfig::GravarPinnedKey(ProgramSettings &store) {
  m_pinSetAside.reset();
  m_pinServer = pinServer();
  const QString pin = m_clientPin;
  if (pin.isEmpty() && m_storedPinUnreadable)
    return;
  m_storedPinUnreadable = false;
  store.setString(SettingsNames::ApiPinnedKey, pin);
}

void TFAppConfig::afterFailedLoginTest() {
  try {
    offerTrustAfterFailure();
  } catch (const Exception &) {
    // the client refused to change its pin (it could not be renewed): the test stays refused
  }
}

bool TFAppConfig::putBackSetAsidePin() {
  const std::optional<SetAsidePin> aside = std::exchange(m_pinSetAside, std::nullopt);
  if (!aside)
    return false;
  m_pinServer = aside->server;
  try {
    setClientPin(aside->pin); // a valid pin: it was in force before
  } catch (const Exception &) {
    // the client refused to change its pin (it could not be renewed): the next test is refused
  }
  return aside->afterTrust;
}

void TFAppConfig::offerTrustAfterFailure() {
  // The pin in force during the failed test decides what the dialog says.
  const QString testedPin = m_clientPin;
  if (putBackSetAsidePin())
    return; // the test after Trust failed: no second question for the same attempt
  // Only an operator who tests on the page is asked, never the start-up test.
  if (m_starting || !RB_https->isChecked() || !isVisible() || !m_seams.trustCertificate)
    return;
  // The certificate is fetched on the server worker; the question comes when it is in.
  const QString ip = E_bs2_api_ip->text();
  const QString port = E_bs2_api_port->text();
  QPointer<TFAppConfig> self(this);
  m_trustPending = true;
  server()->run([self, ip, port, testedPin](TDM_BS2API &api) {
    std::optional<net::CertificateSummary> summary;
    try {
      summary = api.fetchServerCertificate(ip, port);
    } catch (const Exception &) {
      // nothing to show: no TLS server answers there
    }
    QMetaObject::invokeMethod(
        self.data(),
        [self, summary, testedPin] {
          if (!self)
            return;
          self->m_trustPending = false;
          if (summary)
            self->trustOfferArrived(*summary, testedPin);
        },
        Qt::QueuedConnection);
  });
}

void TFAppConfig::trustOfferArrived(const net::CertificateSummary &summary, const QString &testedPin) {
  if (m_loginRunning || !net::offersTrust(summary, testedPin))
    return; // a new test has started meanwhile: its own failure asks again
  const QString question =
      testedPin.isEmpty() ? kFirstTrustQuestion : changedTrustQuestion(testedPin, summary.publicKeyPin);
  if (!m_seams.trustCertificate(window(), question, net::summaryRows(summary)))
    return;

  const SetAsidePin aside{m_clientPin, m_pinServer, true};
  try {
    setClientPin(summary.publicKeyPin);
  } catch (const Exception &) {
    return;
  }
  m_pinSetAside = aside;
  m_pinServer = pinServer();
  btn_try_api_loginClick();
}
