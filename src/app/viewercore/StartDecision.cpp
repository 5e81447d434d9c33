#include "app/viewercore/StartDecision.h"

StartOutcome startOutcome(const std::optional<LoginFailure> &failure, bool recoveryOn,
                          bool connectionStored) {
  if (!failure)
    return StartOutcome::Viewer;
  if (failure->mayPassByItself() && recoveryOn && connectionStored)
    return StartOutcome::WaitForServer;
  if (failure->isRefusedLogin())
    return StartOutcome::RefusedLogin;
  return StartOutcome::Configuration;
}
