#pragma once

#include "core/Exception.h"

#include <QString>

namespace bs2api {

// The server refused the login (a reply that is not a success). Message: "Invalid Login".
class LoginRefused : public Exception {
public:
  using Exception::Exception;
};

// The server answered with an HTTP error status other than 400 and 401. Message:
// "HTTPProtocolError:" + status.
class HttpStatusError : public Exception {
public:
  HttpStatusError(int status, QString message) : Exception(std::move(message)), m_status(status) {}
  int status() const noexcept { return m_status; }

private:
  int m_status;
};

} // namespace bs2api
