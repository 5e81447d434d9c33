#include "app/viewercore/LoginFailure.h"

#include "bs2api/BS2Errors.h"
#include "net/PublicKeyPin.h"
#include "net/TransportError.h"
#include "settings/UnencodablePassword.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QString oneLine(QString text) {
  text.replace(u"\r\n"_s, u" "_s);
  text.replace(u'\n', u' ');
  text.replace(u'\r', u' ');
  return text.trimmed();
}

QString seconds(std::chrono::milliseconds limit) {
  return QString::number(double(limit.count()) / 1000.0, 'g', 4) + u" s"_s;
}

LoginFailure transport(const net::TransportError &error, const QString &server, std::optional<bool> https) {
  using net::TransportKind;
  const QString noServer = u"No server answers at "_s + server;
  switch (error.kind()) {
  case TransportKind::ConnectionRefused:
    return {LoginFailureKind::Unreachable, noServer + u" (connection refused)"_s};
  case TransportKind::HostNotFound:
    return {LoginFailureKind::Unreachable, noServer + u" (the address is not known)"_s};
  case TransportKind::Unreachable:
    return {LoginFailureKind::Unreachable, noServer};
  case TransportKind::TimedOut:
    return {LoginFailureKind::TimedOut,
            error.limit() ? u"No answer within "_s + seconds(*error.limit()) : u"No answer in time"_s};
  case TransportKind::CertificateUntrusted:
    return {LoginFailureKind::UntrustedCertificate, u"The server's certificate is not trusted"_s};
  case TransportKind::PinMismatch:
    return {LoginFailureKind::ChangedCertificate, u"The server's certificate changed since it was trusted"_s};
  case TransportKind::TlsFailed:
    // A plain HTTP server answers a TLS greeting with text, which TLS reads as a wrong version.
    if (error.message().contains(u"wrong version number"_s, Qt::CaseInsensitive))
      return {LoginFailureKind::Other,
              u"The secure connection to "_s + server + u" failed: is it an HTTP port, not HTTPS?"_s};
    return {LoginFailureKind::Other, u"The secure connection to "_s + server + u" failed"_s};
  case TransportKind::NoReply:
    return {LoginFailureKind::NoReply, https.value_or(true)
                                           ? u"The server closed the connection without answering"_s
                                           : u"The server closed the connection without answering: is it an "
                                             u"HTTPS port?"_s};
  case TransportKind::Other:
    break;
  }
  return {LoginFailureKind::Other, u"The login test failed: "_s + oneLine(error.message())};
}

LoginFailure classified(const std::exception &error, const QString &server, std::optional<bool> https);

} // namespace

bool LoginFailure::isTransportFailure() const {
  return kind == LoginFailureKind::Unreachable || kind == LoginFailureKind::TimedOut ||
         kind == LoginFailureKind::NoReply || kind == LoginFailureKind::UntrustedCertificate ||
         kind == LoginFailureKind::ChangedCertificate;
}

bool LoginFailure::mayPassByItself() const {
  return kind == LoginFailureKind::Unreachable || kind == LoginFailureKind::TimedOut ||
         kind == LoginFailureKind::ServerError || kind == LoginFailureKind::ServerBusy;
}

LoginFailure classifyLoginFailure(const std::exception &error, const QString &server,
                                  std::optional<bool> https) {
  LoginFailure failure = classified(error, server, https);
  // The library's words go on a line of their own, unless the text already carries them.
  const auto *generic = dynamic_cast<const Exception *>(&error);
  QString own = oneLine(generic ? generic->message() : QString::fromUtf8(error.what()));
  // Shown on the configuration page: the refusal's advice to go there is left out.
  if (failure.kind == LoginFailureKind::ChangedCertificate && own.endsWith(net::changedCertificateAdvice))
    own.chop(net::changedCertificateAdvice.size());
  if (!own.isEmpty() && !failure.text.contains(own))
    failure.detail = own;
  return failure;
}

LoginFailure cancelledLoginFailure() {
  return {LoginFailureKind::Cancelled, u"The login test was cancelled"_s};
}

namespace {

LoginFailure classified(const std::exception &error, const QString &server, std::optional<bool> https) {
  if (const auto *failure = dynamic_cast<const net::TransportError *>(&error))
    return transport(*failure, server, https);
  if (dynamic_cast<const bs2api::LoginRefused *>(&error))
    return {LoginFailureKind::WrongCredentials, u"Wrong login id or password"_s};
  if (const auto *busy = dynamic_cast<const bs2api::ServerBusy *>(&error)) {
    if (const std::optional<std::chrono::seconds> wait = busy->retryAfter())
      return {LoginFailureKind::ServerBusy,
              u"The server is busy, try again in %1 s"_s.arg(std::max<qint64>(1, wait->count()))};
    return {LoginFailureKind::ServerBusy, u"The server is busy, try again later"_s};
  }
  if (const auto *status = dynamic_cast<const bs2api::HttpStatusError *>(&error)) {
    if (status->status() >= 500)
      return {LoginFailureKind::ServerError,
              u"The server reports an error of its own (HTTP %1)"_s.arg(status->status())};
    return {LoginFailureKind::Other, u"The server answered HTTP %1"_s.arg(status->status())};
  }
  if (const auto *password = dynamic_cast<const UnencodablePassword *>(&error))
    return {LoginFailureKind::UnencodablePassword, oneLine(password->message())};
  const auto *generic = dynamic_cast<const Exception *>(&error);
  return {LoginFailureKind::Other,
          u"The login test failed: "_s +
              oneLine(generic ? generic->message() : QString::fromUtf8(error.what()))};
}

} // namespace

std::optional<LoginFailure> classifyLoginFailure(const std::exception_ptr &error, const QString &server,
                                                 std::optional<bool> https) {
  if (!error)
    return std::nullopt;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception &e) {
    return classifyLoginFailure(e, server, https);
  } catch (...) {
    return LoginFailure{LoginFailureKind::Other, u"The login test failed"_s};
  }
}
