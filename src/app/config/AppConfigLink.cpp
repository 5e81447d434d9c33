// TFAppConfig, the link on the page: the header and reason line tell the viewer's link as the dot
// does, and the way back to the other pages is open once a stored connection works and the fields
// name no other one.
#include "app/config/AppConfig.h"

#include "app/viewercore/ConnectionSettings.h"
#include "core/Exception.h"
#include "settings/ProgramSettings.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace Qt::StringLiterals;
using viewercore::LinkState;

namespace {

constexpr QRgb kGreen = 0xFF008000;
constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kGrey = 0xFF808080;
const QString kHeader = u"BIOSTAR2 API COMMUNICATION"_s;

ConnectionFieldValues valuesOf(const LoginRequest &request) {
  return {request.https, request.ip, request.port, request.loginId, request.password};
}

} // namespace

ConnectionFieldValues TFAppConfig::fieldValues() const { return valuesOf(ProvarLoginAPI()); }

bool TFAppConfig::differsFromStored(const ConnectionFieldValues &values) const {
  if (!m_settings)
    return true;
  try {
    return fieldsDifferFromStored(values, ConnectionSettings::read(*m_settings));
  } catch (const Exception &) {
    return true; // an unreadable store names no connection to go back to
  }
}

bool TFAppConfig::storedConnectionUsable() const {
  // A start that waits for its server opened the viewer already: the operator may go back to it.
  return m_storedWorked || m_reconnectingStart.has_value();
}

bool TFAppConfig::mayLeave() const {
  // A frame started without its connection section (a host program's) has nothing to test.
  if (!m_activarControlAcces)
    return true;
  return mayLeaveConfiguration(storedConnectionUsable(), differsFromStored(fieldValues()));
}

void TFAppConfig::watchFields() {
  for (QLineEdit *field : {E_bs2_api_ip, E_bs2_api_port, E_bs2_userid, E_bs2_password})
    connect(field, &QLineEdit::textChanged, this, &TFAppConfig::fieldsChanged);
  connect(RB_https, &QRadioButton::toggled, this, &TFAppConfig::fieldsChanged);
}

void TFAppConfig::fieldsChanged() {
  refreshWayBack();
  // A test's failure speaks of the fields it tried; back on the stored ones, the link speaks again.
  if (m_testFailure && m_linkState == LinkState::Connected && !differsFromStored(fieldValues())) {
    m_testFailure.reset();
    refreshHeader();
  }
}

void TFAppConfig::refreshWayBack() {
  if (!Btn_AccesAplicacio)
    return;
  const bool leave = !m_starting && mayLeave();
  Btn_AccesAplicacio->setEnabled(leave);
  if (leave || m_starting)
    Btn_AccesAplicacio->setToolTip(QString());
  else if (!storedConnectionUsable())
    Btn_AccesAplicacio->setToolTip(u"Test a connection that works first"_s);
  else
    Btn_AccesAplicacio->setToolTip(u"These fields name another connection than the stored one: test it, or "
                                   u"put the stored values back (an empty password stands for the stored "
                                   u"one)"_s);
}

void TFAppConfig::showLinkStatus(const viewercore::LinkStatus &status, const QString &viewerLine) {
  const bool changed = m_linkState != status.state;
  m_linkState = status.state;
  m_linkHeader = linkHeader(status, viewerLine);
  // The link is newer news than a test of the stored connection.
  if (changed && status.state == LinkState::Connected && !differsFromStored(fieldValues()))
    m_testFailure.reset();
  refreshHeader();
}

void TFAppConfig::refreshHeader() {
  if (m_loginRunning)
    setHeader(kHeader + u" - TESTING..."_s, kGrey);
  else if (m_linkHeader)
    setHeader(m_linkHeader->text, m_linkHeader->colour);
  else if (m_ready == 1)
    setHeader(kHeader, kGreen);
  else
    setHeader(kHeader + u" - UNAVAILABLE"_s, kRed);

  if (m_testFailure) {
    LoginFailure shown = *m_testFailure;
    // Under a header that says the link works, the line must say it is about the test only.
    if (!m_loginRunning && m_linkState == LinkState::Connected && m_linkHeader)
      shown.text = u"The test failed: "_s + shown.text + u" (the viewer stays on the stored connection)"_s;
    showLoginReason(shown);
  } else if (!m_loginRunning && m_linkHeader && !m_linkHeader->reason.isEmpty()) {
    showLoginReason(LoginFailure(LoginFailureKind::Other, m_linkHeader->reason));
  } else {
    clearLoginReason();
  }
}

bool TFAppConfig::testedChangesStored(const LoginRequest &tested) const {
  return differsFromStored(valuesOf(tested));
}
