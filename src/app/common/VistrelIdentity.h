#pragma once

// Fills AppIdentity with this program's values. The main window calls it first; the demo's
// provisioning tool calls it too, so both find the same settings folder.
void SetVistrelIdentity();
