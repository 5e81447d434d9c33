#pragma once

#include <chrono>

class TAPIRegistry;

// Whether the viewer gets its link back by itself ("viewer-auto-reconnect"): on unless the value is
// stored as 0. A value stored as another kind keeps it on, the safe side for an unattended desk. A
// store that cannot be read raises.
bool viewerAutoReconnect(TAPIRegistry &store);

// The time-outs of the calls of one automatic attempt of the link's recovery (attempt counts from 1
// in an outage): short at first, so that an attempt stuck on a link that has just healed does not
// hold the next one back, longer as the outage goes on, so that a slow server is still reached.
struct RecoveryTimeouts {
  std::chrono::milliseconds connect;
  std::chrono::milliseconds whole;
};
RecoveryTimeouts recoveryTimeouts(int attempt);
