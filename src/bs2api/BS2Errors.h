#pragma once

#include "core/Exception.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>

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

// 429 or 503: the server, or a gateway before it, is busy for now; worth asking again, not sooner
// than retryAfter when the reply gave one. Message as any error status: "HTTPProtocolError:" + status.
class ServerBusy : public HttpStatusError {
public:
  ServerBusy(int status, QString message, std::optional<std::chrono::seconds> retryAfter)
      : HttpStatusError(status, std::move(message)), m_retryAfter(retryAfter) {}
  std::optional<std::chrono::seconds> retryAfter() const noexcept { return m_retryAfter; }

private:
  std::optional<std::chrono::seconds> m_retryAfter;
};

// Statuses that say "busy, ask again later" rather than "this request is wrong".
inline bool isBusyStatus(int status) { return status == 429 || status == 503; }

// The longest wait a Retry-After is taken for; a longer one (or a date further off) counts as this.
inline constexpr std::chrono::seconds kMaxRetryAfter{3600};

// A Retry-After header's wait from `now`: delta-seconds ("120") or an HTTP date ("Wed, 21 Oct 2037
// 07:28:00 GMT"; one already past waits 0 s), at most kMaxRetryAfter; nullopt for anything else.
std::optional<std::chrono::seconds> retryAfterWait(QByteArrayView value, const QDateTime &now);

} // namespace bs2api
