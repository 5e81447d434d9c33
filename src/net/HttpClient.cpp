#include "net/HttpClient.h"

#include "core/Exception.h"
#include "net/AbortSwitch.h"
#include "net/CaBundle.h"
#include "net/CurlLibrary.h"
#include "net/CurlPin.h"
#include "net/TransportError.h"

#include <QUrl>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace net {

namespace {

struct SlistDeleter {
  void operator()(curl_slist *list) const { curlLibrary().slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

void append(Slist &list, const QByteArray &line) {
  curl_slist *grown = curlLibrary().slist_append(list.get(), line.constData());
  if (!grown)
    throw Exception(u"Out of memory building the request headers"_s);
  (void)list.release();
  list.reset(grown);
}

// "256 MB", "100 KB" or "1000 bytes".
QString sizeText(qint64 bytes) {
  constexpr qint64 kb = 1024;
  if (bytes > 0 && bytes % (kb * kb) == 0)
    return QString::number(bytes / (kb * kb)) + u" MB"_s;
  if (bytes > 0 && bytes % kb == 0)
    return QString::number(bytes / kb) + u" KB"_s;
  return QString::number(bytes) + u" bytes"_s;
}

// Where one call's reply goes, and whether it outgrew the limits (returning less than was given
// makes libcurl stop the transfer).
struct ReplySink {
  CURL *curl = nullptr;
  Response *response = nullptr;
  qint64 maxBody = 0;
  qint64 headerBytes = 0;
  bool sawBody = false;
  bool bodyTooLarge = false;
  bool headersTooLarge = false;
};

size_t onBody(char *data, size_t size, size_t count, void *target) {
  auto *sink = static_cast<ReplySink *>(target);
  QByteArray &body = sink->response->body;
  const qint64 n = qint64(size * count);
  if (!sink->sawBody) {
    sink->sawBody = true;
    // One allocation for a body of announced length, rather than doubling up to it.
    curl_off_t announced = -1;
    if (curlLibrary().easy_getinfo(sink->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK &&
        announced > 0)
      body.reserve(qsizetype(std::min<qint64>(announced, sink->maxBody)));
  }
  if (body.size() + n > sink->maxBody) {
    sink->bodyTooLarge = true;
    return 0;
  }
  body.append(data, qsizetype(n));
  return size * count;
}

size_t onHeader(char *data, size_t size, size_t count, void *target) {
  auto *sink = static_cast<ReplySink *>(target);
  sink->headerBytes += qint64(size * count);
  if (sink->headerBytes > kMaxReplyHeaderBytes) {
    sink->headersTooLarge = true;
    return 0;
  }
  std::vector<Header> *headers = &sink->response->headers;
  const QByteArray line = QByteArray(data, qsizetype(size * count)).trimmed();
  // A new status line starts a new response (after 100 Continue): keep only the last.
  if (line.startsWith("HTTP/")) {
    headers->clear();
    return size * count;
  }
  const qsizetype colon = line.indexOf(':');
  if (colon > 0)
    headers->push_back({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
  return size * count;
}

QByteArray withQuery(const Request &request) {
  QByteArray url = request.url.toUtf8();
  if (request.query.empty())
    return url;
  char separator = url.contains('?') ? '&' : '?';
  for (const auto &[name, value] : request.query) {
    url += separator;
    url += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    separator = '&';
  }
  return url;
}

} // namespace

// libcurl is opened by the first call, not here: a client made with the window costs it nothing.
HttpClient::HttpClient() = default;

HttpClient::~HttpClient() { dropConnections(); }

void HttpClient::dropConnections() {
  if (m_curl)
    curlLibrary().easy_cleanup(m_curl);
  m_curl = nullptr;
}

CURL *HttpClient::handle() {
  if (!m_curl)
    m_curl = curlLibrary().easy_init();
  if (!m_curl)
    throw Exception(u"Cannot create the HTTP client"_s);
  return m_curl;
}

void HttpClient::setAbortSwitch(std::shared_ptr<AbortSwitch> abort) {
  if (abort == m_abort)
    return;
  // A connection keeps the socket hooks of the switch it was opened under: the connections go while
  // their switch still exists, and the new switch then holds every socket the calls use.
  dropConnections();
  m_abort = std::move(abort);
}

void HttpClient::setTrustedCaFile(const QString &pemPath) {
  if (pemPath.isEmpty()) {
    m_caBundle.clear();
    return;
  }
#ifdef _WIN32
  requireWindowsRootsBesideCaFile(curlTlsBackend(), pemPath);
#endif
  m_caBundle = combinedCaBundle(systemCaBundlePath(), readPemCertificates(pemPath));
}

void HttpClient::setTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds whole) {
  m_connectTimeout = connect;
  m_wholeTimeout = whole;
}

void HttpClient::setMaxReplyBodyBytes(qint64 bytes) { m_maxReplyBodyBytes = std::max<qint64>(bytes, 0); }

Response HttpClient::execute(const Request &request) {
  const CurlLibrary &lib = curlLibrary();
  CURL *c = handle();
  // Reset drops the previous call's options but keeps the live connections.
  lib.easy_reset(c);

  char errorText[CURL_ERROR_SIZE] = {};
  Response response;
  const QByteArray url = withQuery(request);
  const bool sendsBody = request.method != Method::Get && request.body.has_value();
  const bool postLike =
      request.method == Method::Post || request.method == Method::Put || request.method == Method::Patch;

  Slist headers;
  for (const Header &h : request.headers) {
    // libcurl drops "Name:" but sends "Name;" as an empty header.
    append(headers, h.value.isEmpty() ? QByteArray(h.name + ';') : QByteArray(h.name + ": " + h.value));
  }
  if (sendsBody)
    append(headers, QByteArray("Content-Type: " + request.contentType));
  else if (postLike)
    append(headers, QByteArrayLiteral("Content-Type:")); // no form type for an empty body
  append(headers, QByteArrayLiteral("Expect:"));

  const QByteArray user = request.basicAuth ? request.basicAuth->user.toUtf8() : QByteArray();
  const QByteArray secret = request.basicAuth ? request.basicAuth->password.toUtf8() : QByteArray();
  static const char empty[] = "";

  lib.easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
  lib.easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  lib.easy_setopt(c, CURLOPT_URL, url.constData());
#if LIBCURL_VERSION_NUM >= 0x075500 // CURLOPT_PROTOCOLS_STR: 7.85.0
  lib.easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
#else
  lib.easy_setopt(c, CURLOPT_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
  lib.easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(m_connectTimeout.count()));
  lib.easy_setopt(c, CURLOPT_TIMEOUT_MS, long(m_wholeTimeout.count()));
  lib.easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  lib.easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
#ifdef _WIN32
  // libcurl on OpenSSL (vcpkg's curl[openssl]) takes the Windows root store into the same trust
  // store as the CA blob below, as Qt's event channel does: both trust the same servers.
  lib.easy_setopt(c, CURLOPT_SSL_OPTIONS, long(CURLSSLOPT_NATIVE_CA));
#endif
  curl_blob caBlob{};
  if (!m_caBundle.isEmpty()) {
    caBlob = {const_cast<char *>(m_caBundle.constData()), size_t(m_caBundle.size()), CURL_BLOB_NOCOPY};
    lib.easy_setopt(c, CURLOPT_CAINFO_BLOB, &caBlob);
  }
  applyPinnedKey(c, m_pinnedKey); // overrides the verification above when a pin is set
  applyAbortSwitch(c, m_abort.get());

  switch (request.method) {
  case Method::Get:
    lib.easy_setopt(c, CURLOPT_HTTPGET, 1L);
    break;
  case Method::Post:
    lib.easy_setopt(c, CURLOPT_POST, 1L);
    break;
  case Method::Put:
  case Method::Patch:
  case Method::Delete:
    lib.easy_setopt(c, CURLOPT_CUSTOMREQUEST, methodName(request.method));
    break;
  }
  if (sendsBody || postLike) {
    const QByteArray *body = sendsBody ? &*request.body : nullptr;
    lib.easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body ? body->size() : 0));
    lib.easy_setopt(c, CURLOPT_POSTFIELDS, body ? body->constData() : empty);
  }
  if (request.basicAuth) {
    lib.easy_setopt(c, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
    lib.easy_setopt(c, CURLOPT_USERNAME, user.constData());
    lib.easy_setopt(c, CURLOPT_PASSWORD, secret.constData());
  }
  lib.easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  ReplySink sink{c, &response, m_maxReplyBodyBytes};
  lib.easy_setopt(c, CURLOPT_WRITEFUNCTION, &onBody);
  lib.easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  lib.easy_setopt(c, CURLOPT_HEADERFUNCTION, &onHeader);
  lib.easy_setopt(c, CURLOPT_HEADERDATA, &sink);
  // Refused before any of it arrives when the reply announces its length.
  lib.easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(m_maxReplyBodyBytes));

  const CURLcode result = lib.easy_perform(c);
  // The handle must not keep pointers into this call's buffers.
  lib.easy_setopt(c, CURLOPT_HTTPHEADER, nullptr);
  lib.easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
  if (sink.bodyTooLarge || result == CURLE_FILESIZE_EXCEEDED)
    throw Exception(u"Reply body larger than the limit of "_s + sizeText(m_maxReplyBodyBytes));
  // libcurl refuses a single header line longer than our total with "Out of memory" before the
  // line reaches us.
  if (sink.headersTooLarge || (result == CURLE_OUT_OF_MEMORY && !sink.sawBody))
    throw Exception(u"Reply headers larger than the limit of "_s + sizeText(kMaxReplyHeaderBytes));
  if (result != CURLE_OK) {
    if (const auto refused = pinnedKeyRefusal(c, result, m_pinnedKey))
      throw TransportError(TransportKind::PinMismatch, *refused);
    const QString message = QString::fromUtf8(errorText[0] ? errorText : lib.easy_strerror(result));
    throw transportError(c, result, message, m_connectTimeout, m_wholeTimeout);
  }
  long status = 0;
  lib.easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  response.status = int(status);
  return response;
}

} // namespace net
