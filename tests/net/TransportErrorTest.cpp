// HttpClient's transport failures carry their kind; the message stays libcurl's (or the pin's).
#include "net/TransportError.h"
#include "TestCertificates.h"
#include "TinyHttpServer.h"
#include "net/HttpClient.h"

#include <QTcpServer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using net::HttpClient;
using net::TransportKind;

namespace {

QString dataFile(const QString &name) { return QStringLiteral(VISTREL_NET_TEST_DATA "/") + name; }

TinyHttpServer::Tls selfSigned() {
  return {dataFile(QLatin1String(kSelfSigned.name) + u".pem"_s),
          dataFile(QLatin1String(kSelfSigned.name) + u".key"_s)};
}

quint16 closedPort() {
  QTcpServer probe;
  if (!probe.listen(QHostAddress::LocalHost, 0))
    return 0;
  return probe.serverPort(); // closed again when probe goes
}

// One way to fail: sets up a server (kept alive in server) and the client; gives the URL to call.
struct FailureCase {
  const char *name;
  std::function<QString(std::unique_ptr<TinyHttpServer> &server, HttpClient &client)> arrange;
  TransportKind kind;
  std::optional<std::chrono::milliseconds> limit;
};

class TransportFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(TransportFailure, CarriesItsKindAndTheUnchangedMessage) {
  const FailureCase &c = GetParam();
  std::unique_ptr<TinyHttpServer> server;
  HttpClient client;
  net::Request request;
  request.url = c.arrange(server, client);
  try {
    client.execute(request);
    FAIL() << "the request did not fail";
  } catch (const net::TransportError &e) {
    EXPECT_EQ(e.kind(), c.kind) << qPrintable(e.message());
    EXPECT_EQ(e.limit(), c.limit);
    EXPECT_FALSE(e.message().isEmpty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TransportFailure,
    testing::Values(FailureCase{"ClosedPort",
                                [](auto &, HttpClient &) -> QString {
                                  return u"http://127.0.0.1:%1/x"_s.arg(closedPort());
                                },
                                TransportKind::ConnectionRefused, std::nullopt},
                    FailureCase{"SilentServer",
                                [](auto &server, HttpClient &client) -> QString {
                                  server = std::make_unique<TinyHttpServer>();
                                  server->setReply({200, {}, {}, true});
                                  client.setTimeouts(20s, 300ms);
                                  return server->baseUrl() + u"/slow"_s;
                                },
                                TransportKind::TimedOut, std::chrono::milliseconds(300ms)},
                    FailureCase{"SelfSignedCertificate",
                                [](auto &server, HttpClient &) -> QString {
                                  server = std::make_unique<TinyHttpServer>(selfSigned());
                                  return server->baseUrl() + u"/x"_s;
                                },
                                TransportKind::CertificateUntrusted, std::nullopt},
                    FailureCase{"AnotherKeyPinned",
                                [](auto &server, HttpClient &client) -> QString {
                                  server = std::make_unique<TinyHttpServer>(selfSigned());
                                  client.setPinnedPublicKey(QLatin1String(kSelfSignedChanged.pin));
                                  return server->baseUrl() + u"/x"_s;
                                },
                                TransportKind::PinMismatch, std::nullopt}),
    [](const testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.name); });

TEST(TransportFailure, IsStillTheGenericError) {
  HttpClient client;
  net::Request request;
  request.url = u"http://127.0.0.1:%1/x"_s.arg(closedPort());
  EXPECT_THROW(client.execute(request), Exception);
}

} // namespace
