// TDM_BS2API: the real-time event channel, on a QWebSocket in the client's own thread (in the
// program, the server worker's).
#include "bs2api/BS2_API_Socket_D12.h"

#include "bs2api/BS2Reply.h"
#include "net/HttpClient.h"
#include "net/PublicKeyPin.h"

#include <QEventLoop>
#include <QMetaEnum>
#include <QNetworkProxy>
#include <QScopeGuard>
#include <QSslConfiguration>
#include <QSslError>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>

using namespace Qt::StringLiterals;
using bs2api::guarded;

namespace {

constexpr int kTextFormat = 1;
constexpr int kBinaryFormat = 2;
// A larger message is dropped with a log line and the channel stays open. Beyond four times that,
// Qt itself closes the connection (code 1009), which bounds what it buffers for one message.
constexpr qint64 kMaxMessageBytes = 16LL * 1024 * 1024;
constexpr quint64 kQtMessageLimit = 4 * quint64(kMaxMessageBytes);

qint64 utf8Size(QStringView text) {
  if (text.size() > kMaxMessageBytes) // at least one byte a code unit
    return text.size();
  qint64 bytes = 0;
  for (QChar c : text) // a surrogate pair counts 2 + 2
    bytes += c.unicode() < 0x80 ? 1 : c.unicode() < 0x800 || c.isSurrogate() ? 2 : 3;
  return bytes;
}

bool dropOversized(qint64 bytes) {
  if (bytes <= kMaxMessageBytes)
    return false;
  qWarning("WebSocket message of %lld bytes dropped: larger than the limit of 16 MB",
           static_cast<long long>(bytes));
  return true;
}

QString stateName(QAbstractSocket::SocketState state) {
  const char *key = QMetaEnum::fromType<QAbstractSocket::SocketState>().valueToKey(state);
  return key ? QString::fromLatin1(key) : QString::number(int(state));
}

QString channelError(int code, const QString &description) {
  return u"WebSocketClient Error ["_s + QString::number(code) + u"] "_s + description;
}

QString joinedErrors(const QList<QSslError> &errors) {
  QStringList texts;
  for (const QSslError &error : errors)
    texts << error.errorString();
  return texts.join(u"; "_s);
}

} // namespace

void TDM_BS2API::CrearWebSocketClient() {
  if (ipeWSC)
    return;
  ipeWSC = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
  ipeWSC->setObjectName(u"ipeWSC"_s);
  ipeWSC->setProxy(QNetworkProxy::NoProxy); // no proxy, no authentication on the handshake
  ipeWSC->setMaxAllowedIncomingMessageSize(kQtMessageLimit);
  ipeWSC->setMaxAllowedIncomingFrameSize(kQtMessageLimit);
  wireWebSocket();
}

void TDM_BS2API::setChannelOpenTimeout(std::chrono::milliseconds timeout) {
  m_channelOpenTimeout = std::max(timeout, std::chrono::milliseconds(1));
}

void TDM_BS2API::wireWebSocket() {
  // Handlers raise like the rest of the client; an error must not cross Qt's event loop, so it is
  // caught here and fails the connect in progress (or is logged when none runs).
  auto run = [this](auto &&handler) {
    try {
      handler();
    } catch (const Exception &e) {
      handlerFailed(e.message());
    } catch (const std::exception &e) {
      handlerFailed(QString::fromUtf8(e.what()));
    }
  };

  connect(ipeWSC, &QWebSocket::connected, this, [this, run] {
    run([this] {
      // A pinned server whose handshake raised no error has not been looked at yet.
      if (!m_pinnedKey.isEmpty() && !m_pinAccepted && ipeWSC->requestUrl().scheme() == u"wss"_s)
        checkPinnedPeer(QString());
      ipeWebSocketClientConnected(ipeWSC, 0, QString());
    });
    connectFinished();
  });
  // One delivery per complete message, however many frames carried it. A throwing callback is logged.
  auto deliver = [this](int format, const QString &text, const QByteArray &bytes) {
    try {
      ipeWebSocketClientDataIn(ipeWSC, format, text, bytes, true, true);
    } catch (const std::exception &e) {
      qWarning("Event callback failed: %s", e.what());
    } catch (...) {
      qWarning("Event callback failed");
    }
  };
  connect(ipeWSC, &QWebSocket::textMessageReceived, this, [deliver](const QString &message) {
    if (!dropOversized(utf8Size(message)))
      deliver(kTextFormat, message, QByteArray());
  });
  connect(ipeWSC, &QWebSocket::binaryMessageReceived, this, [deliver](const QByteArray &message) {
    if (!dropOversized(message.size()))
      deliver(kBinaryFormat, QString::fromUtf8(message), message);
  });
  connect(ipeWSC, &QWebSocket::disconnected, this, [this, run] {
    if (m_connectLoop && !m_connectDone && !m_connectError)
      m_connectError = channelError(int(ipeWSC->error()), ipeWSC->errorString());
    run([this] { ipeWebSocketClientDisconnected(ipeWSC, int(ipeWSC->closeCode()), ipeWSC->closeReason()); });
    connectFinished();
  });
  const auto onError = [this, run](QAbstractSocket::SocketError error) {
    run([this, error] { ipeWebSocketClientError(ipeWSC, int(error), ipeWSC->errorString()); });
  };
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
  connect(ipeWSC, &QWebSocket::errorOccurred, this, onError);
#else
  connect(ipeWSC, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, onError);
#endif
  connect(ipeWSC, &QWebSocket::sslErrors, this, [this, run](const QList<QSslError> &errors) {
    run([this, &errors] {
      if (!m_pinnedKey.isEmpty()) {
        checkPinnedPeer(joinedErrors(errors));
        if (m_pinAccepted)
          ipeWSC->ignoreSslErrors(errors); // exactly these, found on the pinned key's certificate
        return;
      }
      const QSslCertificate peer = errors.isEmpty() ? QSslCertificate() : errors.first().certificate();
      const QByteArray der = peer.toDer();
      bool accept = false;
      ipeWebSocketClientSSLServerAuthentication(ipeWSC, QString::fromLatin1(peer.toPem()), der,
                                                peer.subjectDisplayName(), peer.issuerDisplayName(),
                                                joinedErrors(errors), accept);
      if (accept)
        ipeWSC->ignoreSslErrors(errors);
    });
  });
  connect(ipeWSC, &QWebSocket::stateChanged, this, [this, run](QAbstractSocket::SocketState state) {
    const bool closed = state == QAbstractSocket::UnconnectedState;
    run([&] {
      ipeWebSocketClientConnectionStatus(ipeWSC, stateName(state), closed ? int(ipeWSC->closeCode()) : 0,
                                         closed ? ipeWSC->closeReason() : QString());
    });
  });
}

// --- Opening and closing ---

void TDM_BS2API::EventsActivate(bool isHTTPS, const QString &t_ip, const QString &t_port,
                                const TBS2SocketEvent &procedure_event) {
  guarded([&] {
    try {
      closeSocket();
    } catch (const std::exception &) {
      // this overload opens whatever state the previous connection left
    }
    openChannel(isHTTPS, t_ip, t_port);
    OnSocketEvent = procedure_event;
  });
}

void TDM_BS2API::EventsActivate(bool isHTTPS, const QString &t_ip, const QString &t_port,
                                const TBS2SocketEvent &procedure_event,
                                const TBS2SocketClientConnectionStatus &procedure_sccs) {
  guarded([&] {
    closeSocket();
    openChannel(isHTTPS, t_ip, t_port);
    OnSocketEvent = procedure_event;
    OnSocketClientConnectionStatus = procedure_sccs;
  });
}

void TDM_BS2API::EventsDeactivate() {
  guarded([&] {
    if (!ipeWSC || ipeWSC->state() != QAbstractSocket::ConnectedState)
      return;
    // The channel closes even when the server refuses the stop, so no feed is left running here.
    const auto close = qScopeGuard([this] { closeSocket(); });
    send(sessionRequest(net::Method::Post, url + u"events/stop"_s, u"{}"_s));
  });
}

void TDM_BS2API::openChannel(bool isHTTPS, const QString &t_ip, const QString &t_port) {
  CrearWebSocketClient();
  const QUrl wsUrl((isHTTPS ? u"wss"_s : u"ws"_s) + u"://"_s + t_ip + u':' + t_port + u"/wsapi"_s);
  if (isHTTPS) {
    // The same trust as the REST side: the system's roots plus the extra certificates.
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!m_pinnedKey.isEmpty())
      ssl.setCaCertificates({}); // with a pin only the key decides: no root may vouch for the server
    else if (!m_trustedCerts.isEmpty())
      ssl.addCaCertificates(m_trustedCerts);
    ipeWSC->setSslConfiguration(ssl);
  }
  m_pinAccepted = false;
  m_lastEventsStart.reset();

  QEventLoop loop;
  QTimer timeout;
  timeout.setSingleShot(true);
  connect(&timeout, &QTimer::timeout, this, [this] {
    if (!m_connectError)
      m_connectError = channelError(int(QAbstractSocket::SocketTimeoutError), u"Connection timed out"_s);
    connectFinished();
  });
  m_connectLoop = &loop;
  m_connectDone = false;
  m_connectError.reset();
  const auto reset = qScopeGuard([this] { m_connectLoop = nullptr; });

  ipeWSC->open(wsUrl);
  timeout.start(m_channelOpenTimeout);
  if (!m_connectDone)
    loop.exec(QEventLoop::ExcludeUserInputEvents);

  if (!m_connectError && ipeWSC->state() != QAbstractSocket::ConnectedState)
    m_connectError = channelError(int(ipeWSC->error()), ipeWSC->errorString());
  if (m_connectError) {
    const QString message = *m_connectError;
    m_connectLoop = nullptr;
    closeSocket();
    throw Exception(message);
  }
}

void TDM_BS2API::connectFinished() {
  m_connectDone = true;
  if (m_connectLoop)
    m_connectLoop->quit();
}

void TDM_BS2API::handlerFailed(const QString &message) {
  if (m_connectLoop) {
    if (!m_connectError)
      m_connectError = message;
    connectFinished();
    return;
  }
  // Nothing waits for this channel: the failure only reaches the debug log.
  qWarning("%s", qUtf8Printable(message));
}

void TDM_BS2API::closeSocket() {
  if (!ipeWSC || ipeWSC->state() == QAbstractSocket::UnconnectedState)
    return;
  if (ipeWSC->state() == QAbstractSocket::ConnectedState) {
    ipeWSC->close(); // a close frame, sent as far as the socket takes it now
    ipeWSC->flush();
  }
  ipeWSC->abort();
}

// --- Handlers ---

void TDM_BS2API::ipeWebSocketClientConnected(QObject *, int StatusCode, const QString &Description) {
  if (StatusCode != 0)
    throw Exception(u"WebSocketClient Connection Error [StatusCode="_s + QString::number(StatusCode) +
                    u"] "_s + Description);
  ipeWSC->sendTextMessage(u"bs-session-id="_s + bs_session_id);
  // Out on the wire before the blocking REST call below, which runs no event loop.
  ipeWSC->flush();
  // The start reply is not examined; a transport failure or an error status still fails the connect.
  m_lastEventsStart.reset();
  const net::Response reply = send(sessionRequest(net::Method::Post, url + u"events/start"_s, u"{}"_s));
  TResponse started;
  try {
    CheckResponse(started, sessionReplyObject(reply));
  } catch (const Exception &) {
    markReplyStatus(started); // kept as not ok
  }
  m_lastEventsStart = started;
}

void TDM_BS2API::ipeWebSocketClientDataIn(QObject *, int, const QString &Text, const QByteArray &, bool,
                                          bool) {
  if (!OnSocketEvent)
    return;
  std::optional<json::Value> jv;
  try {
    jv = json::Value::parse(Text);
  } catch (const json::ParseError &) {
    // not JSON: the callback gets an absent value
  }
  OnSocketEvent(jv);
}

void TDM_BS2API::ipeWebSocketClientDisconnected(QObject *, int, const QString &) {
  // No reconnect: the channel stays closed until the next EventsActivate.
  closeSocket();
}

void TDM_BS2API::ipeWebSocketClientError(QObject *, int ErrorCode, const QString &Description) {
  throw Exception(channelError(ErrorCode, Description));
}

void TDM_BS2API::ipeWebSocketClientSSLServerAuthentication(QObject *, const QString &,
                                                           const QByteArray &CertEncodedB, const QString &,
                                                           const QString &, const QString &Status,
                                                           bool &Accept) {
  if (!m_pinnedKey.isEmpty()) {
    // A pinned server is accepted by its key alone, and another key is never let through.
    const QSslCertificate peer(CertEncodedB, QSsl::Der);
    Accept = !peer.isNull() && net::publicKeyPin(peer) == m_pinnedKey;
    if (!Accept)
      throw Exception(net::changedCertificateMessage(
          m_pinnedKey, peer.isNull() ? std::nullopt : std::optional<QSslCertificate>(peer)));
    return;
  }
  // Accepted exactly when the standard verification found nothing wrong.
  Accept = Status.isEmpty();
}

void TDM_BS2API::ipeWebSocketClientConnectionStatus(QObject *, const QString &ConnectionEvent, int StatusCode,
                                                    const QString &Description) {
  if (OnSocketClientConnectionStatus)
    OnSocketClientConnectionStatus(StatusCode, ConnectionEvent + u" ("_s + QString::number(StatusCode) +
                                                   u") "_s + Description);
}
