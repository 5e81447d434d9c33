#include "net/CaBundle.h"
#include "net/CurlLibrary.h"

#include "core/Exception.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace net {

QString systemCaBundlePath() {
  static const QString path = [] {
    QString found;
#if LIBCURL_VERSION_NUM >= 0x075400 // CURLINFO_CAINFO: 7.84.0
    const CurlLibrary &lib = curlLibrary();
    if (CURL *probe = lib.easy_init()) {
      char *cainfo = nullptr;
      if (lib.easy_getinfo(probe, CURLINFO_CAINFO, &cainfo) == CURLE_OK && cainfo)
        found = QString::fromLocal8Bit(cainfo);
      lib.easy_cleanup(probe);
    }
#endif
    return found;
  }();
  return path;
}

QByteArray readPemCertificates(const QString &pemPath) {
  QFile file(pemPath);
  if (!file.open(QIODevice::ReadOnly))
    throw Exception(u"Cannot read the certificate file \"%1\": %2"_s.arg(pemPath, file.errorString()));
  const QByteArray pem = file.readAll();
  if (!pem.contains("-----BEGIN CERTIFICATE-----"))
    throw Exception(u"The file \"%1\" holds no PEM certificate"_s.arg(pemPath));
  return pem;
}

QByteArray combinedCaBundle(const QString &systemBundlePath, const QByteArray &extraPem) {
  QByteArray bundle;
  if (!systemBundlePath.isEmpty()) {
    QFile system(systemBundlePath);
    if (system.open(QIODevice::ReadOnly))
      bundle = system.readAll();
  }
  if (!bundle.isEmpty() && !bundle.endsWith('\n'))
    bundle += '\n';
  bundle += extraPem;
  return bundle;
}

QByteArray curlTlsBackend() {
  const curl_version_info_data *info = curlLibrary().version_info(CURLVERSION_NOW);
  return info && info->ssl_version ? QByteArray(info->ssl_version) : QByteArray();
}

bool caBlobKeepsWindowsRoots(QByteArrayView tlsBackend) {
  // The active backend comes first; a bracketed one is only built in.
  const QByteArrayView active = tlsBackend.trimmed();
  return !active.startsWith("Schannel") && !active.isEmpty();
}

void requireWindowsRootsBesideCaFile(const QByteArray &tlsBackend, const QString &pemPath) {
  if (caBlobKeepsWindowsRoots(tlsBackend))
    return;
  throw Exception(u"This build's libcurl (%1) would trust only the certificates of \"%2\" and no longer the "
                  u"system's: it must be built with OpenSSL (vcpkg: curl[openssl])"_s.arg(
                      QString::fromLatin1(tlsBackend), pemPath));
}

} // namespace net
