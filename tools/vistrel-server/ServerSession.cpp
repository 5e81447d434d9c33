#include "vistrel-server/ServerSession.h"

#include "app/viewercore/ConnectionSettings.h"
#include "app/viewercore/LoginFailure.h"
#include "bs2api/BS2Errors.h"
#include "bs2api/BS2_API_Socket_D12.h"
#include "net/PublicKeyPin.h"
#include "net/ServerCertificate.h"
#include "net/TransportError.h"
#include "settings/AppIdentity.h"
#include "settings/ProgramSettings.h"
#include "settings/SettingsNames.h"
#include "vistrel-settings/PasswordInput.h"

#include <QUrl>

#include <cstdio>
#include <string>

using namespace Qt::StringLiterals;

namespace cli {

namespace {

// The password of a login given on the command line is never an argument (the process list would
// show it): this variable, or standard input.
const char kPasswordVariable[] = "VISTREL_PASSWORD";

QString firstInputLine() {
  std::string line;
  int c = 0;
  while ((c = std::fgetc(stdin)) != EOF && c != '\n')
    line.push_back(static_cast<char>(c));
  if (!line.empty() && line.back() == '\r')
    line.pop_back();
  return QString::fromUtf8(QByteArray::fromStdString(line));
}

QString hostAndPort(const QString &apiUrl) {
  const QUrl parsed(apiUrl);
  const int port = parsed.port(parsed.scheme() == u"https"_s ? 443 : 80);
  return parsed.host() + u':' + QString::number(port);
}

// What an administrator does about a certificate the client refused, with the certificate itself
// when the server shows it.
QString trustAdvice(TDM_BS2API &api, const QString &apiUrl, bool fromStore, bool changed) {
  const QUrl parsed(apiUrl);
  std::optional<net::CertificateSummary> summary;
  try {
    summary = api.fetchServerCertificate(parsed.host(), QString::number(parsed.port(443)));
  } catch (const Exception &) {
    return {}; // nothing to show: no TLS server answers there
  }
  QString text = u"\nThe server's certificate:"_s;
  for (const auto &[label, value] : net::summaryRows(*summary))
    text += u"\n  "_s + label + u": "_s + value;
  const QString pin = summary->publicKeyPin;
  text +=
      changed
          ? u"\nIf the change is expected (a new certificate was made on the server) and this fingerprint\n"
            u"is the one the server shows on its own certificate page, trust the new certificate with\n"_s
          : u"\nIf this fingerprint is the one the server shows on its own certificate page (or that\n"
            u"openssl x509 -noout -fingerprint -sha256 shows for its certificate there), trust it with\n"_s;
  text += fromStore ? QString(u"  vistrel-settings set "_s + SettingsNames::ApiPinnedKey + u' ' + pin)
                    : QString(u"  --pinned-key "_s + pin);
  if (!changed)
    text += u"\nor name the authority that issued it: "_s +
            (fromStore ? u"vistrel-settings set "_s + SettingsNames::ApiCaFile + u" FILE"_s
                       : u"--ca-file FILE"_s);
  return text;
}

} // namespace

QString apiUrlFrom(const QString &typed) {
  const QUrl parsed(typed.trimmed(), QUrl::StrictMode);
  const QString scheme = parsed.scheme().toLower();
  if (!parsed.isValid() || (scheme != u"http"_s && scheme != u"https"_s) || parsed.host().isEmpty() ||
      parsed.hasQuery() || parsed.hasFragment() || !parsed.userInfo().isEmpty())
    throw UsageError(u"--url takes the server's address, e.g. https://10.0.0.5:443 or "
                     u"https://10.0.0.5:443/api/, not \""_s +
                     typed + u'"');
  QUrl url = parsed;
  url.setScheme(scheme);
  QString path = url.path();
  if (path.isEmpty() || path == u"/"_s)
    path = u"/api/"_s;
  else if (!path.endsWith(u'/'))
    path += u'/';
  url.setPath(path);
  return url.toString(QUrl::FullyEncoded);
}

ServerSession::ServerSession(ConnectionOptions options) : m_options(std::move(options)) {}

ServerSession::~ServerSession() {
  if (!m_loggedIn)
    return;
  try {
    TResponse response;
    m_api->Logout(response);
  } catch (const std::exception &) {
    // the session ends on the server's side after its idle time anyway
  }
}

void ServerSession::resolve() {
  if (!m_options.url.isEmpty()) {
    m_fromStore = false;
    m_url = apiUrlFrom(m_options.url);
    m_loginId = m_options.user;
    if (m_loginId.isEmpty())
      throw UsageError(u"--url needs --user"_s);
    const QByteArray variable = qgetenv(kPasswordVariable);
    if (!variable.isEmpty()) {
      m_password = QString::fromUtf8(variable);
    } else if (passwordinput::inputIsTerminal()) {
      const QStringList typed =
          passwordinput::readHiddenLines({u"Password of "_s + m_loginId + u" at "_s + m_url + u": "_s});
      m_password = typed.value(0);
    } else {
      m_password = firstInputLine();
    }
    if (m_password.isEmpty())
      throw Exception(u"no password for "_s + m_loginId + u": set "_s + QLatin1String(kPasswordVariable) +
                      u" or give it on the first line of standard input"_s);
  } else {
    if (!m_options.user.isEmpty())
      throw UsageError(u"--user goes with --url; without them the stored connection is used"_s);
    ConnectionSettings stored;
    {
      // As the program reads it, the system-wide values under the user's; not held open while the
      // server answers.
      const ProgramSettings settings(AppIdentity().AppSettingsFolder);
      stored = ConnectionSettings::read(settings);
      m_pinnedKey = settings.string(SettingsNames::ApiPinnedKey);
    }
    m_url = stored.url;
    m_loginId = stored.loginId;
    m_password = stored.password;
    m_caFile = stored.caFile;
    if (m_url.isEmpty() || m_loginId.isEmpty())
      throw Exception(
          u"no stored connection: run the program's login test first, or set "_s + SettingsNames::ApiUrl +
          u" and "_s + SettingsNames::UserId +
          u" with vistrel-settings and run vistrel-settings set-password; or give --url and --user"_s);
    if (m_password.isEmpty())
      throw Exception(u"no stored password: run vistrel-settings set-password"_s);
  }
  if (!m_options.caFile.isEmpty())
    m_caFile = m_options.caFile;
  if (!m_options.pinnedKey.isEmpty())
    m_pinnedKey = m_options.pinnedKey;
  m_server = hostAndPort(m_url);
}

TDM_BS2API &ServerSession::api() {
  if (!m_loggedIn)
    logIn();
  return *m_api;
}

void ServerSession::logIn() {
  resolve();
  m_api = std::make_unique<TDM_BS2API>(nullptr);
  if (!m_caFile.isEmpty())
    m_api->setTrustedCaFile(m_caFile);
  if (!m_pinnedKey.isEmpty()) {
    if (!net::isPublicKeyPin(m_pinnedKey))
      throw Exception(
          (m_fromStore && m_options.pinnedKey.isEmpty() ? SettingsNames::ApiPinnedKey : u"--pinned-key"_s) +
          u": \""_s + m_pinnedKey + u"\" is not a public-key pin (sha256// and the base64 of 32 bytes)"_s);
    m_api->setPinnedPublicKey(m_pinnedKey);
  }
  TResponse response;
  try {
    m_api->Login(response, m_url, m_loginId, m_password, QString());
  } catch (const std::exception &e) {
    const LoginFailure failure = classifyLoginFailure(e, m_server);
    QString text = failure.text;
    switch (failure.kind) {
    case LoginFailureKind::WrongCredentials:
      text += u" for \""_s + m_loginId + u"\" at "_s + m_url;
      if (!response.message.isEmpty())
        text += u" (the server: "_s + response.message + u')';
      break;
    case LoginFailureKind::UntrustedCertificate:
      text += trustAdvice(*m_api, m_url, m_fromStore, false);
      break;
    case LoginFailureKind::ChangedCertificate:
      text += u" (trusted key "_s + m_pinnedKey + u')' + trustAdvice(*m_api, m_url, m_fromStore, true);
      break;
    default:
      break;
    }
    throw Exception(text);
  }
  m_loggedIn = true;
}

QString failureText(const std::exception &error, const QString &server) {
  const auto *transport = dynamic_cast<const net::TransportError *>(&error);
  if ((transport && transport->kind() != net::TransportKind::Other) ||
      dynamic_cast<const bs2api::HttpStatusError *>(&error))
    return classifyLoginFailure(error, server).text;
  if (const auto *own = dynamic_cast<const Exception *>(&error))
    return own->message();
  return QString::fromUtf8(error.what());
}

} // namespace cli
