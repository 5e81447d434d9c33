// What the start-up does after its login test, without a window.
#include "app/viewercore/StartDecision.h"

#include <gtest/gtest.h>

namespace {

std::optional<LoginFailure> failed(LoginFailureKind kind) { return LoginFailure{kind, QString()}; }

} // namespace

TEST(StartDecisionTest, TheViewerWaitsForAServerThatMayComeBackAndTheOperatorIsAskedOtherwise) {
  using K = LoginFailureKind;
  const struct {
    const char *what;
    std::optional<LoginFailure> failure;
    bool recoveryOn;
    bool stored;
    StartOutcome outcome;
  } cases[] = {
      {"the login works", std::nullopt, true, true, StartOutcome::Viewer},
      {"works, nothing stored yet", std::nullopt, false, false, StartOutcome::Viewer},
      {"nothing answers", failed(K::Unreachable), true, true, StartOutcome::WaitForServer},
      {"no answer in time", failed(K::TimedOut), true, true, StartOutcome::WaitForServer},
      {"a server error", failed(K::ServerError), true, true, StartOutcome::WaitForServer},
      {"a busy server", failed(K::ServerBusy), true, true, StartOutcome::WaitForServer},
      {"nothing answers, the recovery off", failed(K::Unreachable), false, true, StartOutcome::Configuration},
      {"nothing answers, nothing stored", failed(K::Unreachable), true, false, StartOutcome::Configuration},
      {"a refused login", failed(K::WrongCredentials), true, true, StartOutcome::RefusedLogin},
      {"a refused login, the recovery off", failed(K::WrongCredentials), false, true,
       StartOutcome::RefusedLogin},
      {"an untrusted certificate needs the operator", failed(K::UntrustedCertificate), true, true,
       StartOutcome::Configuration},
      {"a changed certificate needs the operator", failed(K::ChangedCertificate), true, true,
       StartOutcome::Configuration},
      {"a password that cannot be stored", failed(K::UnencodablePassword), true, true,
       StartOutcome::Configuration},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(startOutcome(c.failure, c.recoveryOn, c.stored), c.outcome);
  }
}
