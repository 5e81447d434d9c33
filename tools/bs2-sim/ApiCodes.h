#pragma once

#include "Http.h"

// The "Response" codes and messages of the simulated API, in one place.
namespace bs2sim::api {

inline HttpReply loginFailed() {
  return errorReply(401, QStringLiteral("20"), QStringLiteral("Login failed: wrong login id or password."));
}
inline HttpReply loginRequired() {
  return errorReply(401, QStringLiteral("10"), QStringLiteral("Login required."));
}
inline HttpReply badRequest(const QString &why) {
  // Not a documented code of the server: the simulator's own, kept apart from the session's "10".
  return errorReply(400, QStringLiteral("101"), QStringLiteral("Invalid request: ") + why);
}
inline HttpReply notFound(const QString &what) {
  return errorReply(404, QStringLiteral("1004"), what + QStringLiteral(" not found."));
}
inline HttpReply methodNotAllowed() {
  return errorReply(405, QStringLiteral("1005"), QStringLiteral("Method not allowed."));
}

} // namespace bs2sim::api
