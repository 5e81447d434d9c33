#pragma once

class TAPIRegistry;

// Whether the viewer gets its link back by itself ("viewer-auto-reconnect"): on unless the value is
// stored as 0. A value stored as another kind keeps it on, the safe side for an unattended desk. A
// store that cannot be read raises.
bool viewerAutoReconnect(TAPIRegistry &store);
