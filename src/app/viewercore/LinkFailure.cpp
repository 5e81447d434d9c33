#include "app/viewercore/LinkFailure.h"

#include "bs2api/BS2Errors.h"
#include "bs2api/TResponse.h"

using namespace Qt::StringLiterals;

LinkFailure loginFailure(const TResponse &loginResponse) {
  const bool serverRefused =
      !loginResponse.ok && !loginResponse.code.isEmpty() && loginResponse.code != u"0"_s;
  return serverRefused ? LinkFailure::LoginRefused : LinkFailure::Transport;
}

bool sessionEnded(const TResponse &response) {
  return response.sessionEnded || (!response.ok && response.code == u"10"_s);
}

bool answeredOnSession(const std::exception &error) {
  const auto *status = dynamic_cast<const bs2api::HttpStatusError *>(&error);
  return status && status->status() >= 400 && status->status() <= 499;
}

std::optional<BusyServer> busyServer(const std::exception &error) {
  if (const auto *busy = dynamic_cast<const bs2api::ServerBusy *>(&error))
    return BusyServer{busy->status(), busy->retryAfter()};
  return std::nullopt;
}
