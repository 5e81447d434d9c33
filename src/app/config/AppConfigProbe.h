#pragma once

#include <QString>

class TFAppConfig;

// What the tests read of a TFAppConfig that the frame keeps to itself: whether a login test or an
// update check runs, the connection section's ready mark and width, and the client's pin. Made over
// the real frame; the program itself never makes one.
class AppConfigProbe {
public:
  explicit AppConfigProbe(const TFAppConfig &frame) : m_frame(frame) {}

  bool loginTestRunning() const;
  // No login test runs and no trust question is on its way.
  bool loginSettled() const;
  bool upgradeCheckRunning() const;
  // 1 after a good login test, 0 otherwise.
  int connectionReadyMark() const;
  // From the page's left edge to the right of the last button and a margin.
  int connectionSectionWidth() const;
  // The server-key pin the client uses, as last handed to it (empty: standard verification).
  QString clientPin() const;

private:
  const TFAppConfig &m_frame;
};
