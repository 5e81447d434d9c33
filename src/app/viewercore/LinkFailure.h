#pragma once

#include <chrono>
#include <exception>
#include <optional>

struct TResponse;

// Why an attempt to (re)open the viewer's link failed, as the supervisor needs to know it.
enum class LinkFailure {
  Transport,    // no usable answer: unreachable, time-out, TLS, an HTTP error status: retry soon
  LoginRefused, // the server answered the login and refused it: retry slowly
};

// From the login's TResponse as the client left it when Login raised. Start from an empty record:
// a code the server sent (not "0") is its refusal; no code means no reply was read.
LinkFailure loginFailure(const TResponse &loginResponse);

// A reply that says the session is gone: a 401 to a call made with the session, whatever its body
// (the server's code "10", "Login required.", or none at all from a proxy or gateway), or the code
// "10" itself. The link is lost even though the server answers; log in again.
bool sessionEnded(const TResponse &response);

// A call that raised `error` was still answered by the server on its session: an HTTP 4xx status
// (an unknown user, a missing permission) is given only to a request whose session was taken. A 5xx,
// a reply that is not the server's JSON or no answer at all proves nothing of the session.
bool answeredOnSession(const std::exception &error);

// A 429 or 503 (bs2api::ServerBusy): the server, or a gateway before it, is busy; the link should be
// tried again, not sooner than retryAfter when the reply gave one (and never sooner than its own
// back-off).
struct BusyServer {
  int status = 0;
  std::optional<std::chrono::seconds> retryAfter;
};
// nullopt when error is not such an answer.
std::optional<BusyServer> busyServer(const std::exception &error);
