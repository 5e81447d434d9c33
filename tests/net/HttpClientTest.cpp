#include "net/HttpClient.h"
#include "TinyHttpServer.h"
#include "core/Exception.h"
#include "net/CaBundle.h"
#include "support/Raised.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using net::HttpClient;
using net::Method;
using net::Request;

namespace {

QString dataFile(const char *name) { return QStringLiteral(VISTREL_NET_TEST_DATA "/") + QLatin1String(name); }

Request requestTo(const TinyHttpServer &server, Method method, const QString &path) {
  Request request;
  request.method = method;
  request.url = server.baseUrl() + path;
  return request;
}

QString messageOf(HttpClient &client, const Request &request) {
  return raised([&] { client.execute(request); });
}

} // namespace

struct BodyCase {
  Method method;
  QByteArray expectedMethod;
  bool bodySent;
  friend void PrintTo(const BodyCase &c, std::ostream *out) { *out << c.expectedMethod.constData(); }
};

class HttpMethodTest : public testing::TestWithParam<BodyCase> {};

TEST_P(HttpMethodTest, SendsMethodBodyAndContentType) {
  const BodyCase c = GetParam();
  TinyHttpServer server;
  HttpClient client;
  Request request = requestTo(server, c.method, u"/api/x"_s);
  request.body = QByteArrayLiteral("{\"a\": 1}");
  request.headers = {{"X-One", "1"}};
  client.execute(request);

  const QList<SeenRequest> seen = server.requests();
  ASSERT_EQ(seen.size(), 1);
  EXPECT_EQ(seen[0].method, c.expectedMethod);
  EXPECT_EQ(seen[0].target, "/api/x");
  EXPECT_EQ(seen[0].header("X-One"), "1");
  if (c.bodySent) {
    EXPECT_EQ(seen[0].body, "{\"a\": 1}");
    EXPECT_EQ(seen[0].header("Content-Type"), "application/json");
  } else {
    EXPECT_TRUE(seen[0].body.isEmpty());
    EXPECT_FALSE(seen[0].hasHeader("Content-Type"));
  }
}

INSTANTIATE_TEST_SUITE_P(Methods, HttpMethodTest,
                         testing::Values(BodyCase{Method::Post, "POST", true},
                                         BodyCase{Method::Put, "PUT", true},
                                         BodyCase{Method::Patch, "PATCH", true},
                                         BodyCase{Method::Delete, "DELETE", true},
                                         BodyCase{Method::Get, "GET", false}),
                         [](const testing::TestParamInfo<BodyCase> &info) {
                           return std::string(info.param.expectedMethod.constData());
                         });

TEST(HttpClient, PostWithoutBodySendsNoFormContentType) {
  TinyHttpServer server;
  HttpClient client;
  client.execute(requestTo(server, Method::Post, u"/logout"_s));
  const SeenRequest seen = server.requests().value(0);
  EXPECT_EQ(seen.method, "POST");
  EXPECT_EQ(seen.header("Content-Length"), "0");
  EXPECT_FALSE(seen.hasHeader("Content-Type"));
}

TEST(HttpClient, LargeBodyGoesOutWithoutWaitingForContinue) {
  TinyHttpServer server; // never answers "100 Continue"
  HttpClient client;
  // A bound on the whole exchange only so that a stuck one fails; 2 MB through a loaded machine's
  // loopback (in the sanitizer build too) needs room.
  client.setTimeouts(10s, 60s);
  Request request = requestTo(server, Method::Put, u"/photo"_s);
  request.body = QByteArray(2 * 1024 * 1024, 'x');
  client.execute(request);
  const SeenRequest seen = server.requests().value(0);
  EXPECT_FALSE(seen.hasHeader("Expect"));
  EXPECT_EQ(seen.body.size(), request.body->size());
}

TEST(HttpClient, EmptyHeaderValueIsSentNotDropped) {
  TinyHttpServer server;
  HttpClient client;
  Request request = requestTo(server, Method::Get, u"/x"_s);
  request.headers = {{"bs-session-id", ""}};
  client.execute(request);
  const SeenRequest seen = server.requests().value(0);
  EXPECT_TRUE(seen.hasHeader("bs-session-id"));
  EXPECT_EQ(seen.header("bs-session-id"), "");
}

TEST(HttpClient, QueryParametersAreEncodedAndAppended) {
  TinyHttpServer server;
  HttpClient client;
  Request request = requestTo(server, Method::Get, u"/cards?a=1"_s);
  request.query = {{u"offset"_s, u"0"_s}, {u"q"_s, u"a b&c=d"_s}};
  client.execute(request);
  EXPECT_EQ(server.requests().value(0).target, "/cards?a=1&offset=0&q=a%20b%26c%3Dd");

  request.url = server.baseUrl() + u"/cards"_s;
  request.query = {{u"limit"_s, u"5"_s}};
  client.execute(request);
  EXPECT_EQ(server.requests().value(1).target, "/cards?limit=5");
}

TEST(HttpClient, BasicAuthentication) {
  TinyHttpServer server;
  HttpClient client;
  Request request = requestTo(server, Method::Post, u"/ultima_versio"_s);
  request.basicAuth = net::BasicAuth{u"user"_s, u"pa:ss"_s};
  client.execute(request);
  EXPECT_EQ(server.requests().value(0).header("Authorization"),
            "Basic " + QByteArray("user:pa:ss").toBase64());
}

TEST(HttpClient, ErrorStatusIsAResponseWithHeadersAndBody) {
  TinyHttpServer server;
  server.setReply(
      {404, {{"bs-session-id", "abc"}, {"X-Two", "a"}, {"x-two", "b"}}, "{\"Response\":{}}", false});
  HttpClient client;
  const net::Response response = client.execute(requestTo(server, Method::Get, u"/missing"_s));
  EXPECT_EQ(response.status, 404);
  EXPECT_EQ(response.body, "{\"Response\":{}}");
  EXPECT_EQ(response.header("BS-Session-Id"), QByteArray("abc"));
  EXPECT_EQ(response.header("x-two"), QByteArray("a")); // the first of that name
  EXPECT_FALSE(response.header("absent").has_value());
}

TEST(HttpClient, ReplyBodyOverTheLimitFailsNamingIt) {
  constexpr qint64 kLimit = 1024 * 1024;
  // With and without an announced length, just over and at the limit; the next call still works.
  for (bool unannounced : {false, true}) {
    SCOPED_TRACE(unannounced ? "unannounced" : "announced");
    TinyHttpServer server;
    HttpClient client;
    client.setMaxReplyBodyBytes(kLimit);
    server.setReply({200, {}, QByteArray(kLimit + 1, 'x'), false, unannounced});
    EXPECT_EQ(messageOf(client, requestTo(server, Method::Get, u"/big"_s)),
              u"Reply body larger than the limit of 1 MB"_s);
    server.setReply({200, {}, QByteArray(kLimit, 'y'), false, unannounced});
    EXPECT_EQ(client.execute(requestTo(server, Method::Get, u"/fits"_s)).body, QByteArray(kLimit, 'y'));
  }
}

TEST(HttpClient, ReplyHeadersOverTheLimitFailNamingIt) {
  // One giant header line (libcurl's own refusal) and many ordinary ones adding up.
  QList<QPair<QByteArray, QByteArray>> many;
  for (int i = 0; i < 150; ++i)
    many.append({"X-Filler-" + QByteArray::number(i), QByteArray(1000, 'f')});
  const QList<QPair<QByteArray, QByteArray>> tooLarge[] = {{{"X-Giant", QByteArray(2 * 1024 * 1024, 'g')}},
                                                           many};
  for (const auto &headers : tooLarge) {
    SCOPED_TRACE(headers.size());
    TinyHttpServer server;
    HttpClient client;
    server.setReply({200, headers, "{}", false});
    EXPECT_EQ(messageOf(client, requestTo(server, Method::Get, u"/h"_s)),
              u"Reply headers larger than the limit of 100 KB"_s);
    server.setReply({200, many.mid(0, 50), "{}", false}); // about 50 KB
    EXPECT_EQ(client.execute(requestTo(server, Method::Get, u"/ok"_s)).headers.size(), 51u);
  }
}

TEST(HttpClient, KeepsOneConnectionAcrossCalls) {
  TinyHttpServer server;
  HttpClient client;
  Request post = requestTo(server, Method::Post, u"/a"_s);
  post.body = QByteArrayLiteral("{}");
  client.execute(post);
  client.execute(requestTo(server, Method::Get, u"/b"_s));
  client.execute(requestTo(server, Method::Delete, u"/c"_s));
  ASSERT_EQ(server.requests().size(), 3);
  EXPECT_EQ(server.connections(), 1);
  // Nothing of the first call leaks into the later ones.
  EXPECT_TRUE(server.requests()[1].body.isEmpty());
  EXPECT_FALSE(server.requests()[2].hasHeader("Content-Type"));
}

TEST(HttpClient, RefusedConnectionRaisesLibcurlsMessage) {
  quint16 closedPort = 0;
  {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    closedPort = probe.serverPort();
  }
  HttpClient client;
  Request request;
  request.url = u"http://127.0.0.1:%1/x"_s.arg(closedPort);
  const QString message = messageOf(client, request);
  EXPECT_TRUE(message.contains(u"connect"_s, Qt::CaseInsensitive)) << qPrintable(message);
}

TEST(HttpClient, SilentServerTimesOut) {
  TinyHttpServer server;
  server.setReply({200, {}, {}, true});
  HttpClient client;
  client.setTimeouts(2s, 300ms);
  QElapsedTimer clock;
  clock.start();
  const QString message = messageOf(client, requestTo(server, Method::Get, u"/slow"_s));
  EXPECT_TRUE(message.contains(u"timed out"_s, Qt::CaseInsensitive)) << qPrintable(message);
  // The 300 ms set here ended it, not the default 30 s: half of that leaves a loaded machine room.
  EXPECT_LT(clock.elapsed(), 15000);
}

TEST(HttpClient, OnlyHttpAndHttpsAreFetched) {
  HttpClient client;
  Request request;
  request.url = u"file:///etc/hostname"_s;
  EXPECT_FALSE(messageOf(client, request).isEmpty());
}

struct TlsCase {
  const char *name;
  const char *caFile; // nullptr: the system's roots only
  const char *host;
  bool accepted;
  friend void PrintTo(const TlsCase &c, std::ostream *out) { *out << c.name; }
};

class HttpsTrustTest : public testing::TestWithParam<TlsCase> {};

TEST_P(HttpsTrustTest, VerifiesChainAndHostName) {
  const TlsCase c = GetParam();
  TinyHttpServer server(TinyHttpServer::Tls{dataFile("server.pem"), dataFile("server.key")});
  HttpClient client;
  if (c.caFile)
    client.setTrustedCaFile(dataFile(c.caFile));
  Request request;
  request.url = u"https://%1:%2/x"_s.arg(QLatin1String(c.host)).arg(server.port());
  const QString message = messageOf(client, request);
  if (c.accepted) {
    EXPECT_TRUE(message.isEmpty()) << qPrintable(message);
    EXPECT_EQ(server.requests().size(), 1);
  } else {
    EXPECT_TRUE(message.contains(u"certificate"_s, Qt::CaseInsensitive)) << qPrintable(message);
    EXPECT_TRUE(server.requests().isEmpty());
  }
}

INSTANTIATE_TEST_SUITE_P(Trust, HttpsTrustTest,
                         testing::Values(TlsCase{"SystemRootsOnly", nullptr, "127.0.0.1", false},
                                         TlsCase{"ExtraCa", "ca.pem", "127.0.0.1", true},
                                         TlsCase{"UnrelatedCa", "other-ca.pem", "127.0.0.1", false},
                                         TlsCase{"NameMismatch", "ca.pem", "localhost", false}),
                         [](const testing::TestParamInfo<TlsCase> &info) {
                           return std::string(info.param.name);
                         });

TEST(HttpClient, ClearingTheExtraCaRestoresSystemTrustOnly) {
  TinyHttpServer server(TinyHttpServer::Tls{dataFile("server.pem"), dataFile("server.key")});
  HttpClient client;
  client.setTrustedCaFile(dataFile("ca.pem"));
  Request request;
  request.url = server.baseUrl() + u"/x"_s;
  EXPECT_TRUE(messageOf(client, request).isEmpty());
  client.setTrustedCaFile(QString());
  EXPECT_FALSE(messageOf(client, request).isEmpty());
}

TEST(CaBundle, UnreadableOrEmptyTrustFileIsRefused) {
  HttpClient client;
  EXPECT_THROW(client.setTrustedCaFile(u"/nonexistent/ca.pem"_s), Exception);
  QTemporaryFile notPem;
  ASSERT_TRUE(notPem.open());
  notPem.write("just text\n");
  notPem.flush();
  EXPECT_THROW(client.setTrustedCaFile(notPem.fileName()), Exception);
  EXPECT_THROW(net::readPemCertificates(dataFile("server.key")), Exception);
}

// On Windows the CA file is refused with a libcurl that would then drop the system's roots.
TEST(CaBundle, OnlyABackendThatKeepsTheWindowsRootsTakesACaFile) {
  const struct {
    QByteArray backend;
    bool keeps;
  } cases[] = {
      {"OpenSSL/3.0.11", true}, {"OpenSSL/3.3.2 (Schannel)", true}, // several built in, OpenSSL active
      {"Schannel", false},      {"Schannel (OpenSSL/3.3.2)", false}, {"", false}, // no TLS at all
  };
  for (const auto &c : cases) {
    EXPECT_EQ(net::caBlobKeepsWindowsRoots(c.backend), c.keeps) << c.backend.constData();
    EXPECT_EQ(errorOf([&] { net::requireWindowsRootsBesideCaFile(c.backend, u"ca.pem"_s); }).has_value(),
              !c.keeps);
  }
  EXPECT_EQ(
      raised([] { net::requireWindowsRootsBesideCaFile("Schannel", u"C:/ca.pem"_s); }),
      u"This build's libcurl (Schannel) would trust only the certificates of \"C:/ca.pem\" and no longer "
      u"the system's: it must be built with OpenSSL (vcpkg: curl[openssl])"_s);
  EXPECT_FALSE(net::curlTlsBackend().isEmpty()) << "this libcurl has TLS";
}

TEST(CaBundle, ExtraCertificatesAreAddedToTheSystemRoots) {
  const QByteArray extra = net::readPemCertificates(dataFile("ca.pem"));
  const QString system = net::systemCaBundlePath();
  if (system.isEmpty() || !QFile::exists(system))
    GTEST_SKIP() << "libcurl reports no CA bundle file on this machine";
  QFile file(system);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray roots = file.readAll();
  ASSERT_FALSE(roots.isEmpty());

  const QByteArray bundle = net::combinedCaBundle(system, extra);
  EXPECT_TRUE(bundle.startsWith(roots));
  EXPECT_TRUE(bundle.endsWith(extra));
  EXPECT_EQ(net::combinedCaBundle(u"/nonexistent/bundle.crt"_s, extra), extra);
}
