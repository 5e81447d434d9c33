// TDM_BS2API: the trusted server's pinned key, its check on the event channel, and the certificate
// summary for the trust dialog.
#include "bs2api/BS2_API_Socket_D12.h"

#include "net/HttpClient.h"
#include "net/PublicKeyPin.h"

#include <QSslSocket>
#include <QWebSocket>

using namespace Qt::StringLiterals;

void TDM_BS2API::setPinnedPublicKey(const QString &pin) {
  m_http->setPinnedPublicKey(pin); // throws before changing anything
  m_pinnedKey = pin;
}

net::CertificateSummary TDM_BS2API::fetchServerCertificate(const QString &t_ip, const QString &t_port) const {
  bool ok = false;
  const uint port = t_port.trimmed().toUInt(&ok);
  if (!ok || port == 0 || port > 65535)
    throw Exception(u"Invalid port \"%1\""_s.arg(t_port));
  return net::fetchServerCertificate(t_ip.trimmed(), quint16(port), m_trustedCerts);
}

QSslCertificate TDM_BS2API::channelPeerCertificate() const {
  // The WebSocket keeps its TLS socket as a child and reports only its own configuration, so the
  // certificate of this very connection is read from that socket. A socket of an earlier connection
  // may linger until its deferred deletion, closed: only the one live socket counts, and anything
  // else reads as no certificate (refused).
  if (!ipeWSC)
    return QSslCertificate();
  const QSslSocket *live = nullptr;
  for (const QSslSocket *socket : ipeWSC->findChildren<QSslSocket *>(Qt::FindDirectChildrenOnly)) {
    if (socket->state() == QAbstractSocket::UnconnectedState)
      continue;
    if (live)
      return QSslCertificate();
    live = socket;
  }
  return live ? live->peerCertificate() : QSslCertificate();
}

void TDM_BS2API::checkPinnedPeer(const QString &status) {
  const QSslCertificate peer = channelPeerCertificate();
  const QByteArray der = peer.toDer();
  bool accept = false;
  ipeWebSocketClientSSLServerAuthentication(ipeWSC, QString::fromLatin1(peer.toPem()), der,
                                            peer.subjectDisplayName(), peer.issuerDisplayName(), status,
                                            accept);
  m_pinAccepted = accept;
}
