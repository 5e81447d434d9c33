#pragma once

#include <QByteArray>
#include <QSslCertificate>
#include <QString>

#include <optional>

namespace net {

// A certificate's key pin in libcurl's form: "sha256//" + base64 of the SHA-256 of its
// SubjectPublicKeyInfo. Empty for a null or unreadable certificate.
QString publicKeyPin(const QSslCertificate &certificate);

// The DER SubjectPublicKeyInfo inside a DER certificate; nullopt when the bytes are not one.
std::optional<QByteArray> subjectPublicKeyInfo(const QByteArray &certificateDer);

// True for exactly one pin: "sha256//" followed by the base64 of 32 bytes.
bool isPublicKeyPin(const QString &pin);

// The SHA-256 of the whole certificate as a server's certificate page shows it: upper-case hex pairs
// joined by colons. Empty for a null certificate.
QString certificateFingerprint(const QSslCertificate &certificate);

// The refusal of a pinned server that presented another key, for REST and the event channel alike.
// presented is the server's certificate when it could be read. It ends with changedCertificateAdvice.
QString changedCertificateMessage(const QString &pinnedKey, const std::optional<QSslCertificate> &presented);
// The refusal's last sentence, which sends the reader to the configuration page; a text shown on that
// page leaves it out.
extern const QString changedCertificateAdvice;

} // namespace net
