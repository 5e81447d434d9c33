// TDM_BS2API: construction, trust, the session (login, logout), the generic calls and the
// request convention every operation follows.
#include "bs2api/BS2_API_Socket_D12.h"

#include "bs2api/BS2Errors.h"
#include "bs2api/BS2Reply.h"
#include "bs2api/BS2Url.h"
#include "net/AbortSwitch.h"
#include "net/HttpClient.h"

#include <QDateTime>
#include <QSslCertificate>
#include <QWebSocket>

#include <algorithm>

using namespace Qt::StringLiterals;
using bs2api::guarded;
using bs2api::replyObject;

namespace {

net::Method toNetMethod(TRESTRequestMethod method) {
  switch (method) {
  case rmPOST:
    return net::Method::Post;
  case rmPUT:
    return net::Method::Put;
  case rmGET:
    return net::Method::Get;
  case rmDELETE:
    return net::Method::Delete;
  case rmPATCH:
    return net::Method::Patch;
  }
  return net::Method::Get;
}

} // namespace

// The channel's socket is made when the channel first opens (CrearWebSocketClient): making one
// loads Qt's TLS back-end and OpenSSL, which a client only calling REST never needs.
TDM_BS2API::TDM_BS2API(QObject *AOwner) : QObject(AOwner), m_http(std::make_unique<net::HttpClient>()) {}

TDM_BS2API::~TDM_BS2API() {
  // The socket goes first, so nothing it signals while closing reaches a half-destroyed client.
  if (ipeWSC) {
    ipeWSC->disconnect(this);
    ipeWSC->abort();
    delete ipeWSC;
  }
}

void TDM_BS2API::setTrustedCaFile(const QString &pemPath) {
  QList<QSslCertificate> certificates;
  if (!pemPath.isEmpty()) {
    certificates = QSslCertificate::fromPath(pemPath, QSsl::Pem);
    if (certificates.isEmpty())
      throw Exception(u"No readable certificate in \"%1\""_s.arg(pemPath));
  }
  m_http->setTrustedCaFile(pemPath); // throws before changing anything
  m_trustedCerts = certificates;
  m_trustedCaFile = pemPath;
}

void TDM_BS2API::setAbortSwitch(std::shared_ptr<net::AbortSwitch> abort) {
  m_http->setAbortSwitch(std::move(abort));
}

void TDM_BS2API::setTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds whole) {
  m_http->setTimeouts(connect, whole);
}

// --- Request convention ---

net::Request TDM_BS2API::baseRequest(net::Method method, const QString &fullUrl) const {
  net::Request request;
  request.method = method;
  request.url = fullUrl;
  request.headers = {
      {QByteArrayLiteral("Accept"),
       QByteArrayLiteral("application/json, text/plain; q=0.9, text/html;q=0.8,")},
      {QByteArrayLiteral("Accept-Charset"), QByteArrayLiteral("utf-8, *;q=0.8")},
  };
  return request;
}

net::Request TDM_BS2API::sessionRequest(net::Method method, const QString &fullUrl,
                                        const std::optional<QString> &body) const {
  net::Request request = baseRequest(method, fullUrl);
  request.headers.push_back({QByteArrayLiteral("bs-session-id"), bs_session_id.toUtf8()});
  if (body)
    request.body = body->toUtf8();
  return request;
}

namespace {

bool carriesSession(const net::Request &request) {
  return std::any_of(request.headers.begin(), request.headers.end(), [](const net::Header &h) {
    return h.name.compare("bs-session-id", Qt::CaseInsensitive) == 0;
  });
}

} // namespace

net::Response TDM_BS2API::send(const net::Request &request) {
  bs2api::checkRequestPath(request.url);
  m_lastStatus = 0;
  m_lastWithSession = carriesSession(request);
  net::Response reply = m_http->execute(request);
  m_lastStatus = reply.status;
  if (const std::optional<QByteArray> date = reply.header("Date")) {
    // "Sun, 06 Nov 1994 08:49:37 GMT": RFC 2822's form, whose zone Qt reads as a number.
    QString text = QString::fromLatin1(date->trimmed());
    if (text.endsWith(u" GMT"_s))
      text = text.chopped(3) + u"+0000"_s;
    const QDateTime server = QDateTime::fromString(text, Qt::RFC2822Date);
    if (server.isValid())
      m_lastServerClock = TServerClockReading{server.toUTC(), QDateTime::currentDateTimeUtc()};
  }
  RESTRequestHTTPProtocolError(reply);
  return reply;
}

json::Value TDM_BS2API::restObject(net::Method method, const QString &path,
                                   const std::optional<QString> &body) {
  return sessionReplyObject(send(sessionRequest(method, url + path, body)));
}

json::Value TDM_BS2API::sessionReplyObject(const net::Response &reply) const {
  if (reply.status == 401 && m_lastWithSession) {
    try {
      const json::Value value = json::Value::parse(QByteArrayView(reply.body));
      if (value.isObject())
        return value;
    } catch (const json::ParseError &) {
      // not the server's JSON: the status alone says it
    }
    return bs2api::emptyObject();
  }
  return replyObject(reply.body);
}

void TDM_BS2API::RESTRequestHTTPProtocolError(const net::Response &Sender) {
  // 400 and 401 carry the server's refusal in a normal body: CheckResponse reads it. Redirects are
  // not followed, and never taken for success either.
  const bool success = Sender.status >= 200 && Sender.status <= 299;
  if (success || Sender.status == 400 || Sender.status == 401)
    return;
  const QString message = u"HTTPProtocolError:"_s + QString::number(Sender.status);
  if (bs2api::isBusyStatus(Sender.status)) {
    const std::optional<QByteArray> wait = Sender.header("Retry-After");
    throw bs2api::ServerBusy(Sender.status, message,
                             wait ? bs2api::retryAfterWait(*wait, QDateTime::currentDateTimeUtc())
                                  : std::nullopt);
  }
  throw bs2api::HttpStatusError(Sender.status, message);
}

void TDM_BS2API::markReplyStatus(TResponse &response) const {
  response.status = m_lastStatus;
  response.sessionEnded = m_lastStatus == 401 && m_lastWithSession;
}

void TDM_BS2API::CheckResponse(TResponse &response, const json::Value &reply) {
  response.ok = false;
  response.ta_ok = false;
  markReplyStatus(response);
  for (const json::Member &member : reply.members()) {
    if (!member.nameIs("Response"))
      continue;
    for (const json::Member &field : member.value().members()) {
      if (field.nameIs("code")) {
        response.code = field.value().text();
        response.ok = response.code == u"0"_s;
      } else if (field.nameIs("message")) {
        response.message = field.value().text();
      }
    }
    break; // only the first "Response" counts
  }
}

// --- Session ---

json::Value TDM_BS2API::Login(TResponse &response, bool isHTTPS, const QString &t_ip, const QString &t_port,
                              const QString &t_login_id, const QString &t_password,
                              const QString &t_ta_port) {
  const QString scheme = isHTTPS ? u"https"_s : u"http"_s;
  return Login(response, scheme + u"://"_s + t_ip + u':' + t_port + u"/api/"_s, t_login_id, t_password,
               scheme + u"://"_s + t_ip + u':' + t_ta_port + u"/tna/"_s);
}

json::Value TDM_BS2API::Login(TResponse &response, const QString &t_url, const QString &t_login_id,
                              const QString &t_password, const QString &t_url_ta) {
  url = t_url;
  login_id = t_login_id;
  password = t_password;
  url_ta = t_url_ta;
  json::Value reply = Login(response);
  if (!response.ok)
    throw bs2api::LoginRefused(u"Invalid Login"_s);
  return reply;
}

json::Value TDM_BS2API::Login(TResponse &response) {
  return guarded([&] {
    const QString body = u"{\"User\": {\"login_id\": \""_s + json::escape(login_id) + u"\","_s +
                         u"\"password\": \""_s + json::escape(password) + u"\""_s + u"}}"_s;
    net::Request request = baseRequest(net::Method::Post, url + u"login"_s);
    request.body = body.toUtf8();
    const net::Response reply = send(request);
    bs_session_id = QString::fromUtf8(reply.header("bs-session-id").value_or(QByteArray()));
    const json::Value object = replyObject(reply.body);
    CheckResponse(response, object);
    return object;
  });
}

json::Value TDM_BS2API::Logout(TResponse &response) {
  return guarded([&] {
    const net::Request request = sessionRequest(net::Method::Post, url + u"logout"_s, std::nullopt);
    // The local session ends whatever the server answers.
    std::optional<net::Response> reply;
    m_lastStatus = 0;
    m_lastWithSession = true;
    try {
      bs2api::checkRequestPath(request.url);
      reply = m_http->execute(request);
    } catch (...) {
      bs_session_id.clear();
      throw;
    }
    bs_session_id.clear();
    m_lastStatus = reply->status;
    RESTRequestHTTPProtocolError(*reply);
    const json::Value object = sessionReplyObject(*reply);
    CheckResponse(response, object);
    return object;
  });
}

// --- Generic calls ---

QString TDM_BS2API::Get(const QString &_url) {
  return guarded(
      [&] { return QString::fromUtf8(send(sessionRequest(net::Method::Get, _url, std::nullopt)).body); });
}

QString TDM_BS2API::Post(const QString &_url, const QString &_body) {
  return guarded(
      [&] { return QString::fromUtf8(send(sessionRequest(net::Method::Post, _url, _body)).body); });
}

QString TDM_BS2API::taCall(const QString &_suburl, const QString &_body, TRESTRequestMethod _method,
                           bool _formated) {
  return guarded([&] {
    net::Request request = baseRequest(toNetMethod(_method), url_ta + _suburl);
    request.headers.push_back({QByteArrayLiteral("bs-ta-session-id"), bs_ta_session_id.toUtf8()});
    if (!_body.isEmpty())
      request.body = _body.toUtf8();
    const json::Value value = json::Value::parse(QByteArrayView(send(request).body));
    return _formated ? value.toIndented() : value.toCompact();
  });
}
