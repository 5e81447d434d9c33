#include "update/apiPelmarKeepAlive.h"

#include "core/Exception.h"
#include "settings/AppIdentity.h"
#include "settings/ProgramSettings.h"
#include "settings/SettingsNames.h"
#include "update/UpdateBuildSettings.h"
#include "json/JsonValue.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// The start waits for this check, so it must not wait long.
constexpr std::chrono::milliseconds kConnectTimeout{5000};
constexpr std::chrono::milliseconds kWholeTimeout{15000};

bool onThisMachine(const QUrl &url) {
  const QString host = url.host();
  return host == u"127.0.0.1"_s || host == u"localhost"_s || host == u"::1"_s;
}

// "true" or "false" in any letter case; a number is true unless it is 0.
bool readBoolean(const QString &text) {
  if (text.compare(u"true"_s, Qt::CaseInsensitive) == 0)
    return true;
  if (text.compare(u"false"_s, Qt::CaseInsensitive) == 0)
    return false;
  bool number = false;
  const double value = text.toDouble(&number);
  if (number)
    return value != 0;
  throw Exception(u"'"_s + text + u"' is not a valid boolean value"_s);
}

json::Value requiredMember(const json::Value &object, std::string_view name, const QString &where) {
  std::optional<json::Value> member = object.member(name);
  if (!member)
    throw Exception(where + u" has no \""_s + QString::fromLatin1(name.data(), qsizetype(name.size())) +
                    u"\""_s);
  return *member;
}

QString memberText(const json::Value &object, std::string_view name) {
  const std::optional<json::Value> member = object.member(name);
  return member ? member->text() : QString();
}

} // namespace

TDM_apiPelmarKeepAlive::TDM_apiPelmarKeepAlive()
    : TDM_apiPelmarKeepAlive(update::BuildServiceUrl(), update::BuildServicePassword()) {}

TDM_apiPelmarKeepAlive::TDM_apiPelmarKeepAlive(QString baseUrl, QString password)
    : m_baseUrl(std::move(baseUrl)) {
  BasicAuth(password);
}

TDM_apiPelmarKeepAlive::~TDM_apiPelmarKeepAlive() = default;

void TDM_apiPelmarKeepAlive::BasicAuth(const QString &password) {
  try {
    const QUrl url(m_baseUrl, QUrl::StrictMode);
    const bool tls = url.scheme() == u"https"_s;
    if (!url.isValid() || url.host().isEmpty() || !(tls || (url.scheme() == u"http"_s && onThisMachine(url))))
      throw Exception(u"the update service's address must be an https address: "_s + m_baseUrl);
    m_client = std::make_unique<net::HttpClient>();
    m_client->setTimeouts(kConnectTimeout, kWholeTimeout);
    m_auth = net::BasicAuth{u"admin"_s, password};
  } catch (const Exception &e) {
    throw Exception(u"ERROR BasicAuth:"_s + e.message());
  }
}

void TDM_apiPelmarKeepAlive::setTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds whole) {
  m_client->setTimeouts(connect, whole);
}

void TDM_apiPelmarKeepAlive::setTrustedCaFile(const QString &pemPath) { m_client->setTrustedCaFile(pemPath); }

json::Value TDM_apiPelmarKeepAlive::CallService(net::Method method, const QString &path,
                                                const QByteArray &body) {
  net::Request request;
  request.method = method;
  request.url = m_baseUrl + path;
  request.headers = {{"Accept", "application/json, text/plain; q=0.9, text/html;q=0.8,"},
                     {"Accept-Charset", "utf-8, *;q=0.8"}};
  if (!body.isEmpty()) {
    request.body = body;
    request.contentType = "application/json";
  }
  request.basicAuth = m_auth;

  const net::Response response = m_client->execute(request);
  if (response.status < 200 || response.status > 299)
    RESTRequestHTTPProtocolError(response);
  const json::Value reply = json::Value::parse(QByteArrayView(response.body));
  if (!reply.isObject())
    throw Exception(u"The reply is not a JSON object: "_s + reply.toCompact().left(200));
  if (!readBoolean(requiredMember(reply, "result", u"The reply"_s).text()))
    throw Exception(memberText(reply, "status") + u": "_s + memberText(reply, "message"));
  return reply;
}

void TDM_apiPelmarKeepAlive::RESTRequestHTTPProtocolError(const net::Response &response) {
  throw Exception(u"HTTPProtocolError = "_s + QString::fromUtf8(response.body));
}

bool TDM_apiPelmarKeepAlive::UltimaVersio(const QString &_aplicacio, QString &_version,
                                          QString &_actualitzacio) {
  try {
    const QByteArray body = "{\"aplicacio\":\"" + json::escape(_aplicacio).toUtf8() + "\"}";
    const json::Value reply = CallService(net::Method::Post, u"/ultima_versio"_s, body);
    // Provisioned by administrators, also system-wide: read as the program reads its settings.
    const QString version = ProgramSettings(AppIdentity().AppSettingsFolder).string(SettingsNames::Version);
    const json::Value rows = requiredMember(reply, "rows", u"The reply"_s);
    if (!rows.isArray() || rows.size() == 0)
      throw Exception(u"The reply's \"rows\" is not an array with a row"_s);
    const QString releaseText =
        requiredMember(rows.at(0), "actualitzacio", u"The reply's first row"_s).text();
    const bool result = readBoolean(requiredMember(reply, "result", u"The reply"_s).text());
    _version = version;
    _actualitzacio = releaseText;
    return result;
  } catch (const Exception &e) {
    throw Exception(u"ERROR POST-> apiPelmarKeepAlive.ultima_versio:"_s + e.message());
  }
}
