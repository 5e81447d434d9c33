#pragma once

struct TResponse;

// Why an attempt to (re)open the viewer's link failed, as the supervisor needs to know it.
enum class LinkFailure {
  Transport,    // no usable answer: unreachable, time-out, TLS, an HTTP error status: retry soon
  LoginRefused, // the server answered the login and refused it: retry slowly
};

// From the login's TResponse as the client left it when Login raised. Start from an empty record:
// a code the server sent (not "0") is its refusal; no code means no reply was read.
LinkFailure loginFailure(const TResponse &loginResponse);

// A reply that says the session is gone (401 with code "10", "Login required."): the link is lost
// even though the server answers; log in again.
bool sessionEnded(const TResponse &response);
