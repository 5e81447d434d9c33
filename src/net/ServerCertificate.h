#pragma once

#include <QDateTime>
#include <QList>
#include <QSslCertificate>
#include <QSslError>
#include <QString>
#include <QStringList>

#include <chrono>
#include <utility>
#include <vector>

namespace net {

// The standard checks a server's certificate can fail, as the trust dialog names them.
enum class CertificateCheck { UnknownIssuer, SelfSigned, Expired, NotYetValid, HostNameMismatch, Other };

// The dialog's words for a check: "unknown issuer", "self-signed", "expired", "not yet valid",
// "host-name mismatch", "other".
QString checkName(CertificateCheck check);

// What an administrator needs to decide whether to trust a server's certificate.
struct CertificateSummary {
  QString subject; // "CN=BioStar2, O=..." in the certificate's order
  QString issuer;
  QDateTime validFrom; // UTC
  QDateTime validUntil;
  QList<CertificateCheck> failedChecks; // each once, in the order of the enum; empty when it verifies
  QStringList failureTexts;             // the TLS library's own words for every failure
  QString fingerprint;                  // SHA-256 of the certificate, "AB:CD:..."
  QString publicKeyPin;                 // the value to store as the pin, "sha256//..."
  QSslCertificate certificate;

  bool verifies() const { return failedChecks.isEmpty(); }
};

// The trust dialog's rows, label and value, in this order: "Subject", "Issuer", "Valid from",
// "Valid until" (UTC, "yyyy-MM-dd HH:mm:ss UTC"), "Failed checks" (the check names joined by ", ",
// or "none"), "SHA-256 fingerprint".
std::vector<std::pair<QString, QString>> summaryRows(const CertificateSummary &summary);

// Whether a failed login test should offer to trust this certificate: its key is not the one pinned
// already, and either it fails a standard check or another key is pinned (a changed certificate).
bool offersTrust(const CertificateSummary &summary, const QString &pinnedKey);

// The summary of a leaf certificate and the verification errors found for it.
CertificateSummary summariseCertificate(const QSslCertificate &leaf, const QList<QSslError> &errors);

// Which check one verification error belongs to.
CertificateCheck checkOf(QSslError::SslError error);

// Connects to host:port over TLS, verifies the server's certificate for that host against the system's
// roots plus extraCa, and sums it up; the connection is closed before it returns, nothing is sent.
// Blocks for at most timeout. Throws Exception when no certificate could be fetched (nothing listens,
// no TLS, time-out). Usable in any thread without an event loop.
CertificateSummary fetchServerCertificate(const QString &host, quint16 port,
                                          const QList<QSslCertificate> &extraCa = {},
                                          std::chrono::milliseconds timeout = std::chrono::seconds(10));

} // namespace net
