// Key pins and fingerprints of certificates, and the HTTP client with a pinned key.
#include "TestCertificates.h"
#include "TinyHttpServer.h"
#include "core/Exception.h"
#include "net/HttpClient.h"
#include "net/PublicKeyPin.h"
#include "support/Raised.h"

#include <QFile>
#include <QSslCertificate>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using net::HttpClient;
using net::Request;

namespace {

// VISTREL_NET_TEST_DATA has to be a string literal, because it is joined to "/" at compile time.
// With it, "ca.pem" becomes the data directory, a slash and "ca.pem".
QString dataFile(const QString &name) { return QStringLiteral(VISTREL_NET_TEST_DATA "/") + name; }

// fromPath gives an empty list when the file is missing or holds no certificate. That case becomes
// a null certificate, since first() must not be called on an empty list; callers have to check for
// null.
QSslCertificate certificateOf(const TestCertificate &c) {
  const QList<QSslCertificate> found = QSslCertificate::fromPath(dataFile(QLatin1String(c.name) + u".pem"_s));
  return found.isEmpty() ? QSslCertificate() : found.first();
}

// Passes on paths, not contents. TinyHttpServer reads both files in its constructor and throws if
// one cannot be opened, so a missing file stops the test before any connection is made.
TinyHttpServer::Tls tlsOf(const TestCertificate &c) {
  return {dataFile(QLatin1String(c.name) + u".pem"_s), dataFile(QLatin1String(c.name) + u".key"_s)};
}

// Sends one GET-style request and hands back the error text; the tests below read an empty string
// as success. The client comes in by reference, so that a test can send several requests through
// the same client and see what its pin and open connections do between them.
QString messageOf(HttpClient &client, const QString &url) {
  Request request;
  request.url = url;
  return raised([&] { client.execute(request); });
}

} // namespace

// --- Pins and fingerprints, against openssl's own figures ---

class CertificateFigures : public testing::TestWithParam<TestCertificate> {};

TEST_P(CertificateFigures, MatchOpenssl) {
  const TestCertificate c = GetParam();
  const QSslCertificate certificate = certificateOf(c);
  // Stops here when the test file could not be read. Otherwise the comparisons below would fail on
  // the figures and hide the real cause.
  ASSERT_FALSE(certificate.isNull());
  EXPECT_EQ(net::publicKeyPin(certificate), QLatin1String(c.pin));
  EXPECT_EQ(net::certificateFingerprint(certificate), QLatin1String(c.fingerprint));
}

INSTANTIATE_TEST_SUITE_P(Data, CertificateFigures,
                         testing::Values(kSelfSigned, kSelfSignedChanged, kExpired, kServer),
                         [](const testing::TestParamInfo<TestCertificate> &info) {
                           // GoogleTest accepts no hyphens in parameter names, and the names must
                           // be unique in the suite. The file stem "self-signed-changed" becomes
                           // "selfsignedchanged".
                           std::string name = info.param.name;
                           std::erase(name, '-');
                           return name;
                         });

TEST(PublicKeyPin, NullOrBrokenCertificateHasNoPin) {
  EXPECT_TRUE(net::publicKeyPin(QSslCertificate()).isEmpty());
  EXPECT_TRUE(net::certificateFingerprint(QSslCertificate()).isEmpty());
  const QByteArray der = certificateOf(kSelfSigned).toDer();
  ASSERT_FALSE(der.isEmpty());
  // The whole certificate must parse first. Without this line the refusals below would also pass
  // if subjectPublicKeyInfo found nothing in whatever it was given.
  EXPECT_TRUE(net::subjectPublicKeyInfo(der).has_value());
  // Cut inside the to-be-signed part, or not DER at all.
  EXPECT_FALSE(net::subjectPublicKeyInfo(der.left(200)).has_value());
  EXPECT_FALSE(net::subjectPublicKeyInfo(QByteArrayLiteral("not a certificate")).has_value());
  EXPECT_FALSE(net::subjectPublicKeyInfo(QByteArray()).has_value());
}

struct PinTextCase {
  const char *name;
  // A QString and not a literal, so that cases can be put together from the pins in
  // TestCertificates.h.
  QString text;
  bool valid;
};

class PinText : public testing::TestWithParam<PinTextCase> {};

// The whole text has to be one pin. "TwoPins" and "Blank" both begin with a valid pin and are
// still refused, so matching the start of the text is not enough.
TEST_P(PinText, IsExactlyOneSha256Pin) {
  EXPECT_EQ(net::isPublicKeyPin(GetParam().text), GetParam().valid) << qPrintable(GetParam().text);
}

// Each refused value breaks one thing. "AAAA" decodes to 3 bytes where a SHA-256 digest has 32.
// "NotBase64" is the self-signed pin with its last "o" replaced by "!", so its length is right and
// just the alphabet check can catch it.
INSTANTIATE_TEST_SUITE_P(
    Values, PinText,
    testing::Values(
        PinTextCase{"Valid", QLatin1String(kSelfSigned.pin), true}, PinTextCase{"Empty", QString(), false},
        PinTextCase{"PrefixOnly", u"sha256//"_s, false},
        PinTextCase{"OtherHash", u"sha1//D89/Z0DWwJDXcekFzmC2OOTYpga1pK8ffj6RWwc/y7o="_s, false},
        PinTextCase{"ShortDigest", u"sha256//AAAA"_s, false},
        PinTextCase{"TwoPins", QLatin1String(kSelfSigned.pin) + u";"_s + QLatin1String(kServer.pin), false},
        PinTextCase{"Blank", QLatin1String(kSelfSigned.pin) + u" "_s, false},
        PinTextCase{"NotBase64", u"sha256//D89/Z0DWwJDXcekFzmC2OOTYpga1pK8ffj6RWwc/y7!="_s, false}),
    [](const testing::TestParamInfo<PinTextCase> &info) { return std::string(info.param.name); });

// --- The HTTP client with a pin ---

struct PinCase {
  const char *name;
  TestCertificate served;
  const char *caFile;                    // nullptr: the system's roots only
  std::optional<TestCertificate> pinned; // nullopt: no pin
  // Goes into the URL, and so is the name the certificate is checked against. The server listens
  // on the IPv4 loopback address, so "localhost" has to resolve to it.
  const char *host;
  // RefusedAsNow is a failure of the standard verification, RefusedAsChanged a key that differs
  // from the pin. A case with RefusedAsChanged must set pinned, because the test dereferences it
  // for the expected message.
  enum { Accepted, RefusedAsNow, RefusedAsChanged } outcome;
  // GoogleTest finds this through argument-dependent lookup and prints the case name in failures
  // instead of the bytes of the struct.
  friend void PrintTo(const PinCase &c, std::ostream *out) { *out << c.name; }
};

class PinnedHttps : public testing::TestWithParam<PinCase> {};

// Server and client are new for each case, so no connection or pin carries over and the request
// counts start from zero. The CA file and the pin are set before the request, as they decide how
// its handshake is judged.
TEST_P(PinnedHttps, ThePinAloneDecides) {
  const PinCase c = GetParam();
  TinyHttpServer server(tlsOf(c.served));
  HttpClient client;
  if (c.caFile)
    client.setTrustedCaFile(dataFile(QLatin1String(c.caFile)));
  if (c.pinned)
    client.setPinnedPublicKey(QLatin1String(c.pinned->pin));
  const QString message =
      messageOf(client, u"https://%1:%2/x"_s.arg(QLatin1String(c.host)).arg(server.port()));

  switch (c.outcome) {
  case PinCase::Accepted:
    EXPECT_TRUE(message.isEmpty()) << qPrintable(message);
    // An empty message alone would not show that the request arrived; the server's own record
    // does.
    EXPECT_EQ(server.requests().size(), 1);
    break;
  case PinCase::RefusedAsNow:
    EXPECT_TRUE(message.contains(u"certificate"_s, Qt::CaseInsensitive)) << qPrintable(message);
    // Without a pin there is nothing the certificate could have changed from, so the message must
    // not suggest it.
    EXPECT_FALSE(message.contains(u"changed"_s)) << qPrintable(message);
    // A refused handshake must end the exchange before the request is written, so the server sees
    // neither its path nor its headers.
    EXPECT_TRUE(server.requests().isEmpty());
    break;
  case PinCase::RefusedAsChanged:
    EXPECT_TRUE(message.startsWith(u"The server's certificate changed since it was trusted"_s))
        << qPrintable(message);
    // The message has to name the old pin, the pin now served and the fingerprint, so that the
    // reader can compare them with the server's real certificate.
    EXPECT_TRUE(message.contains(QLatin1String(c.pinned->pin))) << qPrintable(message);
    EXPECT_TRUE(message.contains(QLatin1String(c.served.pin))) << qPrintable(message);
    EXPECT_TRUE(message.contains(QLatin1String(c.served.fingerprint))) << qPrintable(message);
    EXPECT_TRUE(
        message.contains(u"an administrator can trust the new certificate on the configuration page"_s))
        << qPrintable(message);
    EXPECT_TRUE(server.requests().isEmpty());
    break;
  }
}

// The cases vary one circumstance at a time. A matching key is accepted whatever the host name or
// the dates say, and a different key is refused even where the chain and the name would pass.
INSTANTIATE_TEST_SUITE_P(
    Trust, PinnedHttps,
    testing::Values(
        PinCase{"SelfSignedWithoutPin", kSelfSigned, nullptr, std::nullopt, "127.0.0.1",
                PinCase::RefusedAsNow},
        // Trusting the certificate as an authority still fails on its name, as the issue describes.
        PinCase{"SelfSignedAsCaFile", kSelfSigned, "self-signed.pem", std::nullopt, "127.0.0.1",
                PinCase::RefusedAsNow},
        PinCase{"SelfSignedPinned", kSelfSigned, nullptr, kSelfSigned, "127.0.0.1", PinCase::Accepted},
        PinCase{"PinnedUnderAnyName", kSelfSigned, nullptr, kSelfSigned, "localhost", PinCase::Accepted},
        PinCase{"ExpiredButPinned", kExpired, nullptr, kExpired, "127.0.0.1", PinCase::Accepted},
        PinCase{"ChangedKey", kSelfSignedChanged, nullptr, kSelfSigned, "127.0.0.1",
                PinCase::RefusedAsChanged},
        // A chain the CA file vouches for is refused when its key is not the pinned one.
        PinCase{"VerifiedChainOtherKey", kServer, "ca.pem", kSelfSigned, "127.0.0.1",
                PinCase::RefusedAsChanged},
        PinCase{"CaFileWithoutPin", kServer, "ca.pem", std::nullopt, "127.0.0.1", PinCase::Accepted}),
    [](const testing::TestParamInfo<PinCase> &info) { return std::string(info.param.name); });

// Plain HTTP has no handshake and so no key to compare. A client that demanded a match here would
// fail every unencrypted request once a pin was set.
TEST(PinnedHttp, PlainHttpIsUnaffectedByAPin) {
  TinyHttpServer server;
  HttpClient client;
  client.setPinnedPublicKey(QLatin1String(kSelfSigned.pin));
  EXPECT_TRUE(messageOf(client, server.baseUrl() + u"/x"_s).isEmpty());
  EXPECT_EQ(server.requests().size(), 1);
}

// The server keeps connections open after a reply, so the second request could travel over the
// first one's connection without a new handshake and succeed. Clearing the pin has to prevent
// that.
TEST(PinnedHttp, ClearingThePinRestoresTheStandardVerification) {
  TinyHttpServer server(tlsOf(kSelfSigned));
  HttpClient client;
  client.setPinnedPublicKey(QLatin1String(kSelfSigned.pin));
  EXPECT_TRUE(messageOf(client, server.baseUrl() + u"/x"_s).isEmpty());
  // The connection that the pin accepted is not reused under the standard checks.
  client.setPinnedPublicKey(QString());
  EXPECT_TRUE(client.pinnedPublicKey().isEmpty());
  EXPECT_TRUE(messageOf(client, server.baseUrl() + u"/x"_s).contains(u"certificate"_s, Qt::CaseInsensitive));
  // Still the one request from before. A count of 2 would mean that the old connection had been
  // used again.
  EXPECT_EQ(server.requests().size(), 1);
}

// The server goes on serving the first key while the client now expects the second, so the
// mismatch shows up only if a new handshake takes place.
TEST(PinnedHttp, AnotherPinDropsTheConnectionTheOldOneAccepted) {
  TinyHttpServer server(tlsOf(kSelfSigned));
  HttpClient client;
  client.setPinnedPublicKey(QLatin1String(kSelfSigned.pin));
  EXPECT_TRUE(messageOf(client, server.baseUrl() + u"/x"_s).isEmpty());
  client.setPinnedPublicKey(QLatin1String(kSelfSignedChanged.pin));
  EXPECT_TRUE(
      messageOf(client, server.baseUrl() + u"/x"_s).startsWith(u"The server's certificate changed"_s));
}

// The text is checked before the stored pin is replaced. If the old pin were dropped first, a
// mistyped value would leave the client without any pin.
TEST(PinnedHttp, AValueThatIsNotAPinIsRefusedAndChangesNothing) {
  HttpClient client;
  client.setPinnedPublicKey(QLatin1String(kSelfSigned.pin));
  EXPECT_THROW(client.setPinnedPublicKey(u"sha256//AAAA"_s), Exception);
  EXPECT_EQ(client.pinnedPublicKey(), QLatin1String(kSelfSigned.pin));
}
