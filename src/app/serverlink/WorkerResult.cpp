#include "app/serverlink/WorkerResult.h"

#include "app/viewercore/LinkFailure.h"
#include "bs2api/BS2Errors.h"
#include "core/Exception.h"
#include "net/TransportError.h"

WorkerError fromException(const std::exception &error) {
  const auto *generic = dynamic_cast<const Exception *>(&error);
  WorkerError result{WorkerError::Kind::Other, generic ? generic->message() : QString::fromUtf8(error.what()),
                     std::nullopt};
  if (dynamic_cast<const net::TransportError *>(&error))
    result.kind = WorkerError::Kind::Transport;
  else if (dynamic_cast<const bs2api::LoginRefused *>(&error))
    result.kind = WorkerError::Kind::LoginRefused;
  else if (busyServer(error)) // before HttpStatus: a busy answer is one too
    result.kind = WorkerError::Kind::ServerBusy;
  else if (dynamic_cast<const bs2api::HttpStatusError *>(&error))
    result.kind = WorkerError::Kind::HttpStatus;
  return result;
}
