#include "net/ServerCertificate.h"

#include "core/Exception.h"
#include "net/PublicKeyPin.h"

#include <QDeadlineTimer>
#include <QNetworkProxy>
#include <QSslConfiguration>
#include <QSslSocket>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace net {

namespace {

QString distinguishedName(const QSslCertificate &certificate, bool issuer) {
  const QList<QByteArray> attributes =
      issuer ? certificate.issuerInfoAttributes() : certificate.subjectInfoAttributes();
  QStringList parts;
  for (const QByteArray &attribute : attributes) {
    const QStringList values =
        issuer ? certificate.issuerInfo(attribute) : certificate.subjectInfo(attribute);
    for (const QString &value : values)
      parts << QString::fromLatin1(attribute) + u'=' + value;
  }
  return parts.join(u", "_s);
}

} // namespace

QString checkName(CertificateCheck check) {
  switch (check) {
  case CertificateCheck::UnknownIssuer:
    return u"unknown issuer"_s;
  case CertificateCheck::SelfSigned:
    return u"self-signed"_s;
  case CertificateCheck::Expired:
    return u"expired"_s;
  case CertificateCheck::NotYetValid:
    return u"not yet valid"_s;
  case CertificateCheck::HostNameMismatch:
    return u"host-name mismatch"_s;
  case CertificateCheck::Other:
    break;
  }
  return u"other"_s;
}

CertificateCheck checkOf(QSslError::SslError error) {
  switch (error) {
  case QSslError::UnableToGetIssuerCertificate:
  case QSslError::UnableToGetLocalIssuerCertificate:
  case QSslError::UnableToVerifyFirstCertificate:
  case QSslError::CertificateUntrusted:
  case QSslError::InvalidCaCertificate:
    return CertificateCheck::UnknownIssuer;
  case QSslError::SelfSignedCertificate:
  case QSslError::SelfSignedCertificateInChain:
    return CertificateCheck::SelfSigned;
  case QSslError::CertificateExpired:
    return CertificateCheck::Expired;
  case QSslError::CertificateNotYetValid:
    return CertificateCheck::NotYetValid;
  case QSslError::HostNameMismatch:
    return CertificateCheck::HostNameMismatch;
  default:
    return CertificateCheck::Other;
  }
}

CertificateSummary summariseCertificate(const QSslCertificate &leaf, const QList<QSslError> &errors) {
  CertificateSummary summary;
  summary.certificate = leaf;
  summary.subject = distinguishedName(leaf, false);
  summary.issuer = distinguishedName(leaf, true);
  summary.validFrom = leaf.effectiveDate().toUTC();
  summary.validUntil = leaf.expiryDate().toUTC();
  summary.fingerprint = certificateFingerprint(leaf);
  summary.publicKeyPin = publicKeyPin(leaf);
  for (const QSslError &error : errors) {
    if (error.error() == QSslError::NoError)
      continue;
    const CertificateCheck check = checkOf(error.error());
    if (!summary.failedChecks.contains(check))
      summary.failedChecks.append(check);
    if (!summary.failureTexts.contains(error.errorString()))
      summary.failureTexts.append(error.errorString());
  }
  std::sort(summary.failedChecks.begin(), summary.failedChecks.end());
  return summary;
}

std::vector<std::pair<QString, QString>> summaryRows(const CertificateSummary &summary) {
  const auto when = [](const QDateTime &time) {
    return time.isValid() ? time.toUTC().toString(u"yyyy-MM-dd HH:mm:ss"_s) + u" UTC"_s : QString();
  };
  QStringList checks;
  for (const CertificateCheck check : summary.failedChecks)
    checks << checkName(check);
  return {
      {u"Subject"_s, summary.subject},
      {u"Issuer"_s, summary.issuer},
      {u"Valid from"_s, when(summary.validFrom)},
      {u"Valid until"_s, when(summary.validUntil)},
      {u"Failed checks"_s, checks.isEmpty() ? u"none"_s : checks.join(u", "_s)},
      {u"SHA-256 fingerprint"_s, summary.fingerprint},
  };
}

bool offersTrust(const CertificateSummary &summary, const QString &pinnedKey) {
  if (summary.publicKeyPin.isEmpty() || summary.publicKeyPin == pinnedKey)
    return false;
  return !summary.verifies() || !pinnedKey.isEmpty();
}

CertificateSummary fetchServerCertificate(const QString &host, quint16 port,
                                          const QList<QSslCertificate> &extraCa,
                                          std::chrono::milliseconds timeout) {
  QSslSocket socket;
  QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
  ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
  if (!extraCa.isEmpty())
    ssl.addCaCertificates(extraCa);
  socket.setSslConfiguration(ssl);
  socket.setProxy(QNetworkProxy::NoProxy);

  QList<QSslError> errors;
  QSslCertificate leaf;
  // Emitted inside the blocking wait below: note what failed, then let the handshake finish so the
  // certificate can be read. Nothing is ever sent on this connection.
  QObject::connect(&socket, &QSslSocket::sslErrors, &socket, [&](const QList<QSslError> &found) {
    errors = found;
    leaf = socket.peerCertificate();
    socket.ignoreSslErrors(found);
  });

  const QDeadlineTimer deadline(timeout);
  socket.connectToHostEncrypted(host, port);
  const bool encrypted = socket.waitForEncrypted(int(std::max<qint64>(1, deadline.remainingTime())));
  if (leaf.isNull())
    leaf = socket.peerCertificate();
  const QString failure = socket.errorString();
  socket.abort();
  if (leaf.isNull()) {
    throw Exception(u"Cannot read the certificate of %1:%2: %3"_s.arg(host).arg(port).arg(
        encrypted ? u"the server sent none"_s : failure));
  }
  return summariseCertificate(leaf, errors);
}

} // namespace net
