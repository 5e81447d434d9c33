// TFAppConfig, login test's cancel: a test that takes long (a server that never answers) can be
// ended from the page, and the page is then as it was before the test.
#include "app/config/AppConfig.h"

#include "app/serverlink/ServerLink.h"
#include "app/serverlink/ServerThread.h"

#include <QLabel>
#include <QPushButton>

void TFAppConfig::cancelLoginTest() {
  if (!m_loginRunning || m_loginTest == 0 || !gAPI)
    return;
  // The call ends on the server worker; its outcome comes back as cancelled.
  gAPI->link()->cancelLoginTest(m_loginTest);
  btn_cancel_api_login->setEnabled(false);
}

void TFAppConfig::loginTestCancelled() {
  setLoginRunning(false);
  btn_cancel_api_login->setEnabled(true);
  // Nothing is known about the server: the header, the ready mark and the bar stay as they were.
  putBackSetAsidePin();
  showLoginReason(cancelledLoginFailure());
  if (Btn_AccesAplicacio)
    Btn_AccesAplicacio->setEnabled(m_ready == 1);
  Q_EMIT loginTestDone(m_ready == 1);
}
