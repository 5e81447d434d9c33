#pragma once

#include <QByteArray>
#include <QString>

namespace net {

// The path of libcurl's built-in CA bundle, or empty when it has none (e.g. a native store).
QString systemCaBundlePath();

// The PEM certificates of pemPath; throws Exception when the file cannot be read or holds none.
QByteArray readPemCertificates(const QString &pemPath);

// The system's bundle followed by the extra certificates, so that adding trust keeps the system roots.
// A missing system bundle gives the extra certificates alone.
QByteArray combinedCaBundle(const QString &systemBundlePath, const QByteArray &extraPem);

} // namespace net
