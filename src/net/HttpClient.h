#pragma once

#include "net/HttpTypes.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <memory>

using CURL = void;

namespace net {

class AbortSwitch;
// Limits on what a server may send back, so that a hostile or broken one cannot exhaust memory.
inline constexpr qint64 kDefaultMaxReplyBodyBytes = 256LL * 1024 * 1024;
// All header lines of a reply together (libcurl itself refuses a single line this long).
inline constexpr qint64 kMaxReplyHeaderBytes = 100LL * 1024;

// A small blocking HTTP client on one libcurl easy handle, reused for every call so that connections
// stay alive between calls. TLS verification (chain and host name) is always on. Not thread-safe:
// one owner, one call at a time.
class HttpClient {
public:
  HttpClient();
  ~HttpClient();
  HttpClient(const HttpClient &) = delete;
  HttpClient &operator=(const HttpClient &) = delete;

  // Trust the certificates of this PEM file besides the system's roots; empty restores the system's
  // roots alone. Throws Exception when the file cannot be read or holds no certificate.
  void setTrustedCaFile(const QString &pemPath);

  // Accept exactly a server whose public key has this pin ("sha256//" + base64 of the SHA-256 of its
  // SubjectPublicKeyInfo), whatever its issuer and name: the pin alone decides. Empty restores the
  // standard verification. Throws Exception for a value that is not one such pin. A pinned server
  // that presents another key fails with the changed-certificate message.
  void setPinnedPublicKey(const QString &pin);
  QString pinnedPublicKey() const { return QString::fromLatin1(m_pinnedKey); }

  // Defaults: 10 s to connect, 30 s for the whole request.
  void setTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds whole);

  // A longer reply body fails the call ("Reply body larger than the limit of 256 MB").
  void setMaxReplyBodyBytes(qint64 bytes);

  // Once this switch is tripped (from any thread), the call in progress and every later call fail
  // at once. None by default. Another switch starts without the open connections, which answer to
  // the old one.
  void setAbortSwitch(std::shared_ptr<AbortSwitch> abort);

  // Runs the request to completion. Any HTTP status is a response (redirects are not followed); a
  // transport failure throws TransportError (an Exception) with libcurl's message, a reply over the
  // limits an Exception with one that names the limit.
  Response execute(const Request &request);

private:
  CURL *handle(); // made on first use
  void dropConnections();

  CURL *m_curl = nullptr;
  QByteArray m_caBundle; // empty: libcurl's defaults
  std::chrono::milliseconds m_connectTimeout{10000};
  std::chrono::milliseconds m_wholeTimeout{30000};
  QByteArray m_pinnedKey; // empty: standard verification
  std::shared_ptr<AbortSwitch> m_abort;

  qint64 m_maxReplyBodyBytes = kDefaultMaxReplyBodyBytes;
};

} // namespace net
