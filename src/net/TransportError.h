#pragma once

#include "core/Exception.h"

#include <QString>

#include <chrono>
#include <optional>

using CURL = void;

namespace net {

// Why a request never got an HTTP answer.
enum class TransportKind : unsigned char {
  ConnectionRefused,    // the address answered that nothing listens on the port
  HostNotFound,         // the name does not resolve
  Unreachable,          // no route, network down, or another failure to connect
  TimedOut,             // no answer within the limit
  CertificateUntrusted, // the server's certificate fails the standard checks
  PinMismatch,          // a pinned server presented another key
  TlsFailed,            // the TLS handshake failed for another reason
  NoReply,              // the server closed the connection without an answer (HTTP to a TLS port)
  Other,
};

// A transport failure of HttpClient. The message is the one the generic error would carry, so a
// caller that only knows Exception sees no difference; a caller that cares reads the kind.
class TransportError : public Exception {
public:
  TransportError(TransportKind kind, QString message, std::optional<std::chrono::milliseconds> limit = {})
      : Exception(std::move(message)), m_kind(kind), m_limit(limit) {}

  TransportKind kind() const noexcept { return m_kind; }
  // For TimedOut: the limit that ran out.
  std::optional<std::chrono::milliseconds> limit() const noexcept { return m_limit; }

private:
  TransportKind m_kind;
  std::optional<std::chrono::milliseconds> m_limit;
};

// The failure of one libcurl transfer on curl with result code curlCode.
TransportError transportError(CURL *curl, int curlCode, QString message,
                              std::chrono::milliseconds connectLimit, std::chrono::milliseconds wholeLimit);

} // namespace net
