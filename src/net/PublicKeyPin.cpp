#include "net/PublicKeyPin.h"

#include <QCryptographicHash>

using namespace Qt::StringLiterals;

namespace net {

namespace {

const QString kPinPrefix = u"sha256//"_s;

// One DER element at `at`: where its content starts and how long it is.
struct DerElement {
  unsigned char tag = 0;
  qsizetype start = 0;   // the tag's offset
  qsizetype content = 0; // the content's offset
  qsizetype length = 0;  // of the content
  qsizetype end() const { return content + length; }
};

std::optional<DerElement> readElement(const QByteArray &der, qsizetype at, qsizetype limit) {
  if (at + 2 > limit)
    return std::nullopt;
  DerElement element;
  element.tag = static_cast<unsigned char>(der[at]);
  element.start = at;
  const auto first = static_cast<unsigned char>(der[at + 1]);
  qsizetype pos = at + 2;
  if (first < 0x80) {
    element.length = first;
  } else {
    const int bytes = first & 0x7f;
    if (bytes == 0 || bytes > 4 || pos + bytes > limit)
      return std::nullopt; // indefinite or absurd lengths never occur in a certificate
    qint64 length = 0;
    for (int i = 0; i < bytes; ++i)
      length = (length << 8) | static_cast<unsigned char>(der[pos + i]);
    pos += bytes;
    element.length = qsizetype(length);
  }
  element.content = pos;
  if (element.length < 0 || element.end() > limit)
    return std::nullopt;
  return element;
}

constexpr unsigned char kSequence = 0x30;
constexpr unsigned char kVersionTag = 0xa0; // [0] EXPLICIT in the to-be-signed part

} // namespace

std::optional<QByteArray> subjectPublicKeyInfo(const QByteArray &certificateDer) {
  // Certificate ::= SEQUENCE { tbsCertificate, signatureAlgorithm, signature }
  // tbsCertificate ::= SEQUENCE { [0] version OPTIONAL, serialNumber, signature, issuer, validity,
  //                                subject, subjectPublicKeyInfo, ... }
  const auto certificate = readElement(certificateDer, 0, certificateDer.size());
  if (!certificate || certificate->tag != kSequence)
    return std::nullopt;
  const auto tbs = readElement(certificateDer, certificate->content, certificate->end());
  if (!tbs || tbs->tag != kSequence)
    return std::nullopt;
  qsizetype at = tbs->content;
  auto element = readElement(certificateDer, at, tbs->end());
  if (element && element->tag == kVersionTag)
    element = readElement(certificateDer, element->end(), tbs->end());
  for (int skip = 0; skip < 5 && element; ++skip) // serial, signature, issuer, validity, subject
    element = readElement(certificateDer, element->end(), tbs->end());
  if (!element || element->tag != kSequence)
    return std::nullopt;
  return certificateDer.mid(element->start, element->end() - element->start);
}

QString publicKeyPin(const QSslCertificate &certificate) {
  if (certificate.isNull())
    return {};
  const auto spki = subjectPublicKeyInfo(certificate.toDer());
  if (!spki)
    return {};
  return kPinPrefix +
         QString::fromLatin1(QCryptographicHash::hash(*spki, QCryptographicHash::Sha256).toBase64());
}

bool isPublicKeyPin(const QString &pin) {
  if (!pin.startsWith(kPinPrefix))
    return false;
  const QByteArray encoded = pin.mid(kPinPrefix.size()).toLatin1();
  const auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
  // Re-encoding catches stray characters the decoder would skip.
  return decoded && decoded.decoded.size() == 32 && decoded.decoded.toBase64() == encoded;
}

QString certificateFingerprint(const QSslCertificate &certificate) {
  if (certificate.isNull())
    return {};
  return QString::fromLatin1(certificate.digest(QCryptographicHash::Sha256).toHex(':').toUpper());
}

const QString changedCertificateAdvice = u" If the change is expected, an administrator can trust the new "
                                         u"certificate on the configuration page."_s;

QString changedCertificateMessage(const QString &pinnedKey, const std::optional<QSslCertificate> &presented) {
  const QString presentedKey = presented ? publicKeyPin(*presented) : QString();
  QString seen = presentedKey.isEmpty() ? u"the presented key could not be read"_s
                                        : u"presented key %1"_s.arg(presentedKey);
  if (presented && !presented->isNull())
    seen += u", certificate SHA-256 fingerprint %1"_s.arg(certificateFingerprint(*presented));
  return u"The server's certificate changed since it was trusted, so the connection was refused "
         u"(trusted key %1; %2)."_s.arg(pinnedKey, seen) +
         changedCertificateAdvice;
}

} // namespace net
