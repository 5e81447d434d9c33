// AppConfigProbe: the tests' view of TFAppConfig's own state.
#include "app/config/AppConfigProbe.h"

#include "app/config/AppConfig.h"

bool AppConfigProbe::loginTestRunning() const { return m_frame.m_loginRunning; }

bool AppConfigProbe::loginSettled() const { return !m_frame.m_loginRunning && !m_frame.m_trustPending; }

bool AppConfigProbe::upgradeCheckRunning() const { return m_frame.m_upgradeRunning; }

int AppConfigProbe::connectionReadyMark() const { return m_frame.m_ready; }

int AppConfigProbe::connectionSectionWidth() const { return m_frame.connectionSectionWidth(); }

QString AppConfigProbe::clientPin() const { return m_frame.m_clientPin; }
