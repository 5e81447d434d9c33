// Why a login failed, from the error's type: the kind, the operator's line and the kind's questions.
#include "app/viewercore/LoginFailure.h"

#include "bs2api/BS2Errors.h"
#include "net/PublicKeyPin.h"
#include "net/TransportError.h"
#include "settings/UnencodablePassword.h"
#include "json/JsonValue.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using net::TransportError;
using net::TransportKind;

namespace {

const QString kServer = u"10.0.0.5:443"_s;

struct ClassifyCase {
  const char *name;
  std::function<std::unique_ptr<std::exception>()> error;
  LoginFailureKind kind;
  QString text;
  bool transport;
  bool mayPass;
};

template <class E, class... Args> std::function<std::unique_ptr<std::exception>()> make(Args... args) {
  return [=] { return std::make_unique<E>(args...); };
}

class Classify : public testing::TestWithParam<ClassifyCase> {};

TEST_P(Classify, NamesTheCauseInOneLine) {
  const ClassifyCase &c = GetParam();
  const std::unique_ptr<std::exception> error = c.error();
  const LoginFailure failure = classifyLoginFailure(*error, kServer);
  EXPECT_EQ(failure.kind, c.kind);
  EXPECT_EQ(failure.text, c.text);
  EXPECT_FALSE(failure.text.contains(u'\n'));
  EXPECT_EQ(failure.isTransportFailure(), c.transport);
  EXPECT_EQ(failure.mayPassByItself(), c.mayPass);
  EXPECT_EQ(failure.isRefusedLogin(), c.kind == LoginFailureKind::WrongCredentials);
}

// A misleading message proves that the type decides, not the text.
const QString kDecoy = u"Invalid Login: connection refused, timed out, certificate"_s;

INSTANTIATE_TEST_SUITE_P(
    Cases, Classify,
    testing::Values(
        ClassifyCase{"RefusedLogin", make<bs2api::LoginRefused>(u"Invalid Login"_s),
                     LoginFailureKind::WrongCredentials, u"Wrong login id or password"_s, false, false},
        ClassifyCase{"ConnectionRefused", make<TransportError>(TransportKind::ConnectionRefused, kDecoy),
                     LoginFailureKind::Unreachable,
                     u"No server answers at 10.0.0.5:443 (connection refused)"_s, true, true},
        ClassifyCase{"HostNotFound", make<TransportError>(TransportKind::HostNotFound, kDecoy),
                     LoginFailureKind::Unreachable,
                     u"No server answers at 10.0.0.5:443 (the address is not known)"_s, true, true},
        ClassifyCase{"NoRoute", make<TransportError>(TransportKind::Unreachable, kDecoy),
                     LoginFailureKind::Unreachable, u"No server answers at 10.0.0.5:443"_s, true, true},
        ClassifyCase{"TimedOut",
                     make<TransportError>(TransportKind::TimedOut, kDecoy,
                                          std::optional<std::chrono::milliseconds>(10000ms)),
                     LoginFailureKind::TimedOut, u"No answer within 10 s"_s, true, true},
        ClassifyCase{"TimedOutBelowASecond",
                     make<TransportError>(TransportKind::TimedOut, kDecoy,
                                          std::optional<std::chrono::milliseconds>(1500ms)),
                     LoginFailureKind::TimedOut, u"No answer within 1.5 s"_s, true, true},
        ClassifyCase{"Untrusted", make<TransportError>(TransportKind::CertificateUntrusted, kDecoy),
                     LoginFailureKind::UntrustedCertificate, u"The server's certificate is not trusted"_s,
                     true, false},
        ClassifyCase{"PinChanged", make<TransportError>(TransportKind::PinMismatch, kDecoy),
                     LoginFailureKind::ChangedCertificate,
                     u"The server's certificate changed since it was trusted"_s, true, false},
        ClassifyCase{"TlsHandshake", make<TransportError>(TransportKind::TlsFailed, kDecoy),
                     LoginFailureKind::Other, u"The secure connection to 10.0.0.5:443 failed"_s, false,
                     false},
        ClassifyCase{"OtherTransport", make<TransportError>(TransportKind::Other, u"Weird\r\nthing"_s),
                     LoginFailureKind::Other, u"The login test failed: Weird thing"_s, false, false},
        ClassifyCase{"ServerError", make<bs2api::HttpStatusError>(503, u"HTTPProtocolError:503"_s),
                     LoginFailureKind::ServerError, u"The server reports an error of its own (HTTP 503)"_s,
                     false, true},
        ClassifyCase{"BusyWithAWait",
                     make<bs2api::ServerBusy>(429, u"HTTPProtocolError:429"_s,
                                              std::optional<std::chrono::seconds>(30s)),
                     LoginFailureKind::ServerBusy, u"The server is busy, try again in 30 s"_s, false, true},
        ClassifyCase{"BusyWithAWaitBelowASecond",
                     make<bs2api::ServerBusy>(503, u"HTTPProtocolError:503"_s,
                                              std::optional<std::chrono::seconds>(0s)),
                     LoginFailureKind::ServerBusy, u"The server is busy, try again in 1 s"_s, false, true},
        ClassifyCase{
            "BusyWithoutAWait",
            make<bs2api::ServerBusy>(503, u"HTTPProtocolError:503"_s, std::optional<std::chrono::seconds>()),
            LoginFailureKind::ServerBusy, u"The server is busy, try again later"_s, false, true},
        ClassifyCase{"NotFound", make<bs2api::HttpStatusError>(404, u"HTTPProtocolError:404"_s),
                     LoginFailureKind::Other, u"The server answered HTTP 404"_s, false, false},
        ClassifyCase{
            "Unencodable",
            make<UnencodablePassword>(u"This password cannot be stored: it holds a character the "
                                      u"stored encoding cannot spell (€)"_s),
            LoginFailureKind::UnencodablePassword,
            u"This password cannot be stored: it holds a character the stored encoding cannot spell (€)"_s,
            false, false},
        // The plain error, even with a telling message, is only "other".
        ClassifyCase{"PlainInvalidLogin", make<Exception>(u"Invalid Login"_s), LoginFailureKind::Other,
                     u"The login test failed: Invalid Login"_s, false, false},
        ClassifyCase{"ParseError", make<json::ParseError>(u"not JSON"_s, std::size_t(3)),
                     LoginFailureKind::Other, u"The login test failed: not JSON"_s, false, false},
        ClassifyCase{"StandardError", make<std::runtime_error>("out of luck"), LoginFailureKind::Other,
                     u"The login test failed: out of luck"_s, false, false}),
    [](const testing::TestParamInfo<ClassifyCase> &info) { return std::string(info.param.name); });

// The operator's words first; the library's own text on a detail line of its own.
TEST(ClassifyWords, AServerThatClosesWithoutAnswerGetsAHintAndTheLibrarysTextAsDetail) {
  const struct {
    const char *what;
    TransportKind kind;
    QString library;
    std::optional<bool> https;
    QString text;
  } cases[] = {
      {"HTTP against an HTTPS port", TransportKind::NoReply, u"Empty reply from server"_s, false,
       u"The server closed the connection without answering: is it an HTTPS port?"_s},
      {"over HTTPS: no such hint", TransportKind::NoReply, u"Empty reply from server"_s, true,
       u"The server closed the connection without answering"_s},
      {"HTTPS against an HTTP port", TransportKind::TlsFailed,
       u"OpenSSL/3.0.11: error:0A00010B:SSL routines::wrong version number"_s, true,
       u"The secure connection to 10.0.0.5:443 failed: is it an HTTP port, not HTTPS?"_s},
      {"connection refused", TransportKind::ConnectionRefused, u"Failed to connect to 10.0.0.5 port 443"_s,
       true, u"No server answers at 10.0.0.5:443 (connection refused)"_s},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const LoginFailure failure = classifyLoginFailure(TransportError(c.kind, c.library), kServer, c.https);
    EXPECT_EQ(failure.text, c.text);
    EXPECT_EQ(failure.detail, c.library);
  }
  // A changed key's refusal, shown on the configuration page, does not send the reader there.
  const LoginFailure changed =
      classifyLoginFailure(TransportError(TransportKind::PinMismatch,
                                          net::changedCertificateMessage(u"sha256//old"_s, std::nullopt)),
                           kServer);
  EXPECT_EQ(changed.kind, LoginFailureKind::ChangedCertificate);
  EXPECT_TRUE(changed.detail.contains(u"trusted key sha256//old"_s)) << changed.detail.toStdString();
  EXPECT_FALSE(changed.detail.contains(u"configuration page"_s)) << changed.detail.toStdString();
  // A text that already carries the library's words has no detail line.
  EXPECT_TRUE(classifyLoginFailure(Exception(u"odd"_s), kServer).detail.isEmpty());
  EXPECT_EQ(cancelledLoginFailure().kind, LoginFailureKind::Cancelled);
  EXPECT_FALSE(cancelledLoginFailure().mayPassByItself());
}

TEST(ClassifyCarried, AnErrorFromAnotherThreadKeepsItsType) {
  std::exception_ptr carried;
  try {
    throw TransportError(TransportKind::ConnectionRefused, u"Failed to connect"_s);
  } catch (...) {
    carried = std::current_exception();
  }
  const std::optional<LoginFailure> failure = classifyLoginFailure(carried, kServer);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->kind, LoginFailureKind::Unreachable);
  EXPECT_FALSE(classifyLoginFailure(std::exception_ptr(), kServer).has_value());
  const std::optional<LoginFailure> odd = classifyLoginFailure(std::make_exception_ptr(42), kServer);
  ASSERT_TRUE(odd.has_value());
  EXPECT_EQ(odd->kind, LoginFailureKind::Other);
}

} // namespace
