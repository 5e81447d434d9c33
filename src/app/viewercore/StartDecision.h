#pragma once

#include "app/viewercore/LoginFailure.h"

#include <optional>

// What the start-up does once its login test has answered.
enum class StartOutcome {
  Viewer,        // the login works: the viewer opens
  WaitForServer, // the server did not answer, and a stored connection may come back by itself:
                 // the viewer opens reconnecting, and the start goes on when the server answers
  RefusedLogin,  // the server refused the login: the configuration page, tried again slowly
  Configuration, // the configuration page, for the operator
};

// failure: why the start-up's test failed (nullopt: it worked); recoveryOn: "viewer-auto-reconnect";
// connectionStored: a connection was stored by an earlier good test.
StartOutcome startOutcome(const std::optional<LoginFailure> &failure, bool recoveryOn, bool connectionStored);
