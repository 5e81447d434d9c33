// HttpClient: the optional pinned public key.
#include "net/HttpClient.h"

#include "core/Exception.h"
#include "net/CurlLibrary.h"
#include "net/CurlPin.h"
#include "net/PublicKeyPin.h"

#include <QSslCertificate>

using namespace Qt::StringLiterals;

namespace net {

namespace {

// The server's own certificate from the chain libcurl gathered, if the TLS backend offers it.
std::optional<QSslCertificate> presentedCertificate(CURL *curl) {
  curl_certinfo *chain = nullptr;
  if (curlLibrary().easy_getinfo(curl, CURLINFO_CERTINFO, &chain) != CURLE_OK || !chain ||
      chain->num_of_certs < 1)
    return std::nullopt;
  for (curl_slist *field = chain->certinfo[0]; field; field = field->next) {
    const QByteArray text(field->data);
    if (!text.startsWith("Cert:"))
      continue;
    const QSslCertificate certificate(text.mid(5), QSsl::Pem);
    if (!certificate.isNull())
      return certificate;
  }
  return std::nullopt;
}

} // namespace

void applyPinnedKey(CURL *curl, const QByteArray &pin) {
  if (pin.isEmpty())
    return;
  const CurlLibrary &lib = curlLibrary();
  // Without the pin in force the checks must stay on: a TLS library that cannot pin refuses the call.
  if (lib.easy_setopt(curl, CURLOPT_PINNEDPUBLICKEY, pin.constData()) != CURLE_OK)
    throw Exception(u"This HTTP client's TLS library cannot check a pinned server key"_s);
  lib.easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
  lib.easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
  lib.easy_setopt(curl, CURLOPT_CERTINFO, 1L);
}

std::optional<QString> pinnedKeyRefusal(CURL *curl, int curlCode, const QByteArray &pin) {
  if (pin.isEmpty() || curlCode != CURLE_SSL_PINNEDPUBKEYNOTMATCH)
    return std::nullopt;
  return changedCertificateMessage(QString::fromLatin1(pin), presentedCertificate(curl));
}

void HttpClient::setPinnedPublicKey(const QString &pin) {
  if (!pin.isEmpty() && !isPublicKeyPin(pin))
    throw Exception(u"\"%1\" is not a public-key pin (sha256// and the base64 of 32 bytes)"_s.arg(pin));
  const QByteArray value = pin.toLatin1();
  if (value == m_pinnedKey)
    return;
  // Live connections were accepted under the old trust: the next call starts without them.
  dropConnections();
  m_pinnedKey = value;
}

} // namespace net
