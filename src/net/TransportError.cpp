#include "net/TransportError.h"
#include "net/CurlLibrary.h"

#include <cerrno>

namespace net {

namespace {

// ECONNREFUSED as the C library spells it, or as Winsock reports it through libcurl.
constexpr long kWinsockConnectionRefused = 10061;

bool refused(CURL *curl) {
  long osError = 0;
  curlLibrary().easy_getinfo(curl, CURLINFO_OS_ERRNO, &osError);
  return osError == ECONNREFUSED || osError == kWinsockConnectionRefused;
}

// Whether the connection (with its TLS handshake) was complete when the time ran out.
bool connected(CURL *curl) {
  curl_off_t pretransfer = 0;
  return curlLibrary().easy_getinfo(curl, CURLINFO_PRETRANSFER_TIME_T, &pretransfer) == CURLE_OK &&
         pretransfer > 0;
}

} // namespace

TransportError transportError(CURL *curl, int curlCode, QString message,
                              std::chrono::milliseconds connectLimit, std::chrono::milliseconds wholeLimit) {
  switch (CURLcode(curlCode)) {
  case CURLE_COULDNT_CONNECT:
    return {refused(curl) ? TransportKind::ConnectionRefused : TransportKind::Unreachable,
            std::move(message)};
  case CURLE_COULDNT_RESOLVE_HOST:
    return {TransportKind::HostNotFound, std::move(message)};
  case CURLE_OPERATION_TIMEDOUT:
    return {TransportKind::TimedOut, std::move(message), connected(curl) ? wholeLimit : connectLimit};
  case CURLE_PEER_FAILED_VERIFICATION:
    return {TransportKind::CertificateUntrusted, std::move(message)};
  case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    return {TransportKind::PinMismatch, std::move(message)};
  case CURLE_SSL_CONNECT_ERROR:
  case CURLE_SSL_CACERT_BADFILE:
  case CURLE_SSL_CERTPROBLEM:
  case CURLE_SSL_CIPHER:
    return {TransportKind::TlsFailed, std::move(message)};
  case CURLE_GOT_NOTHING:
  case CURLE_RECV_ERROR:
    return {TransportKind::NoReply, std::move(message)};
  default:
    return {TransportKind::Other, std::move(message)};
  }
}

} // namespace net
