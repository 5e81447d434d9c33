#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace net {

// The path of libcurl's built-in CA bundle, or empty when it has none (e.g. a native store).
QString systemCaBundlePath();

// The PEM certificates of pemPath; throws Exception when the file cannot be read or holds none.
QByteArray readPemCertificates(const QString &pemPath);

// The system's bundle followed by the extra certificates, so that adding trust keeps the system roots.
// A missing system bundle gives the extra certificates alone.
QByteArray combinedCaBundle(const QString &systemBundlePath, const QByteArray &extraPem);

// libcurl's TLS backend as its version text names it ("OpenSSL/3.0.11"; with several built in, the
// active one first and the others in brackets).
QByteArray curlTlsBackend();

// Whether, on Windows, a CA blob given to libcurl leaves the system's roots trusted beside it. With
// OpenSSL, CURLSSLOPT_NATIVE_CA loads the Windows store into the same trust store as the blob;
// Schannel verifies against the blob alone, so the REST calls would lose the roots that the event
// channel (Qt) keeps.
bool caBlobKeepsWindowsRoots(QByteArrayView tlsBackend);
// Throws, naming the backend, when it would not: the CA file is refused rather than trusted alone,
// as the event channel would still take the system's roots and the REST calls not.
void requireWindowsRootsBesideCaFile(const QByteArray &tlsBackend, const QString &pemPath);

} // namespace net
