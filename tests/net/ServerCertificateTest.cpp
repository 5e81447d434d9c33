// Fetching and summing up a server's certificate for the trust dialog.
#include "net/ServerCertificate.h"
#include "TestCertificates.h"
#include "TinyHttpServer.h"
#include "core/Exception.h"

#include <QSslCertificate>
#include <QTcpServer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using net::CertificateCheck;

namespace {

// The same helpers as in PinTest.cpp. The unnamed namespace keeps the two sets apart if both files
// are linked into one program.
QString dataFile(const QString &name) { return QStringLiteral(VISTREL_NET_TEST_DATA "/") + name; }

TinyHttpServer::Tls tlsOf(const TestCertificate &c) {
  return {dataFile(QLatin1String(c.name) + u".pem"_s), dataFile(QLatin1String(c.name) + u".key"_s)};
}

} // namespace

struct FetchCase {
  const char *name;
  TestCertificate served;
  const char *caFile; // nullptr: the system's roots only
  const char *host;
  // Compared as a list, so the order counts as well as the content. Write the checks in the order
  // in which the summary reports them; an empty list means that the certificate verifies.
  QList<CertificateCheck> failed;
  friend void PrintTo(const FetchCase &c, std::ostream *out) { *out << c.name; }
};

class FetchCertificate : public testing::TestWithParam<FetchCase> {};

// A failed check is a result here and not an error: the fetch returns a summary, with fingerprint
// and pin, for certificates that a normal request would refuse.
TEST_P(FetchCertificate, NamesTheFailedChecksAndTheFigures) {
  const FetchCase c = GetParam();
  TinyHttpServer server(tlsOf(c.served));
  QList<QSslCertificate> extra;
  // fromPath gives an empty list for a missing file. A "TrustedAuthority" case would then fail
  // with an unknown issuer, which points to the test data and not to the code.
  if (c.caFile)
    extra = QSslCertificate::fromPath(dataFile(QLatin1String(c.caFile)));
  const net::CertificateSummary summary =
      net::fetchServerCertificate(QLatin1String(c.host), server.port(), extra);

  EXPECT_EQ(summary.failedChecks, c.failed) << summary.failureTexts.join(u"; "_s).toStdString();
  // verifies(), failedChecks and failureTexts describe the same outcome and must agree: with no
  // failed check there is also no text.
  EXPECT_EQ(summary.verifies(), c.failed.isEmpty());
  EXPECT_EQ(summary.failureTexts.isEmpty(), c.failed.isEmpty());
  EXPECT_EQ(summary.fingerprint, QLatin1String(c.served.fingerprint));
  EXPECT_EQ(summary.publicKeyPin, QLatin1String(c.served.pin));
  EXPECT_TRUE(server.requests().isEmpty()); // only the handshake, no request
}

INSTANTIATE_TEST_SUITE_P(
    Checks, FetchCertificate,
    testing::Values(FetchCase{"SelfSignedByAddress",
                              kSelfSigned,
                              nullptr,
                              "127.0.0.1",
                              {CertificateCheck::SelfSigned, CertificateCheck::HostNameMismatch}},
                    FetchCase{
                        "UnknownAuthority", kServer, nullptr, "127.0.0.1", {CertificateCheck::UnknownIssuer}},
                    FetchCase{"TrustedAuthority", kServer, "ca.pem", "127.0.0.1", {}},
                    FetchCase{"TrustedAuthorityOtherName",
                              kServer,
                              "ca.pem",
                              "localhost",
                              {CertificateCheck::HostNameMismatch}},
                    FetchCase{"Expired",
                              kExpired,
                              nullptr,
                              "127.0.0.1",
                              {CertificateCheck::SelfSigned, CertificateCheck::Expired,
                               CertificateCheck::HostNameMismatch}}),
    [](const testing::TestParamInfo<FetchCase> &info) { return std::string(info.param.name); });

// No CA is given for either server, so both certificates fail verification; their names and dates
// must be readable all the same. The self-signed one has equal subject and issuer, the issued one
// tells whether the two fields are mixed up.
TEST(FetchCertificate, SubjectIssuerAndValidity) {
  TinyHttpServer server(tlsOf(kExpired));
  const net::CertificateSummary summary = net::fetchServerCertificate(u"127.0.0.1"_s, server.port());
  EXPECT_EQ(summary.subject, u"CN=BioStar2"_s);
  EXPECT_EQ(summary.issuer, u"CN=BioStar2"_s);
  // Given in UTC, as certificates store their dates. A local time here would make the result
  // depend on the machine's time zone.
  EXPECT_EQ(summary.validFrom, QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC));
  EXPECT_EQ(summary.validUntil, QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC));
  EXPECT_FALSE(summary.certificate.isNull());

  TinyHttpServer issued(tlsOf(kServer));
  const net::CertificateSummary other = net::fetchServerCertificate(u"127.0.0.1"_s, issued.port());
  EXPECT_EQ(other.subject, u"CN=127.0.0.1"_s);
  EXPECT_EQ(other.issuer, u"CN=Vistrel Test CA"_s);
}

TEST(FetchCertificate, NoServerOrNoTlsIsAnError) {
  quint16 freePort = 0;
  {
    // Listening without a port number lets the system choose a free one. The block matters: the
    // probe closes at its end, so the port refuses connections afterwards instead of accepting
    // them and leaving the fetch to wait.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    freePort = probe.serverPort();
  }
  EXPECT_THROW(net::fetchServerCertificate(u"127.0.0.1"_s, freePort), Exception);
  // Answers HTTP, never a TLS handshake: the wait ends at the time-out given (either way an error).
  TinyHttpServer plain;
  // One second keeps the test short. The server collects bytes until it sees a blank line, so the
  // handshake gets no reply and the fetch has to give up by itself.
  EXPECT_THROW(net::fetchServerCertificate(u"127.0.0.1"_s, plain.port(), {}, std::chrono::seconds(1)),
               Exception);
}

// Several TLS errors share one check, as the three issuer errors do. CertificateRevoked stands for
// errors without a check of their own, which fall under Other.
TEST(CertificateCheck, ErrorsFallIntoTheDialogsChecks) {
  const struct {
    QSslError::SslError error;
    CertificateCheck check;
  } cases[] = {
      {QSslError::UnableToGetLocalIssuerCertificate, CertificateCheck::UnknownIssuer},
      {QSslError::UnableToVerifyFirstCertificate, CertificateCheck::UnknownIssuer},
      {QSslError::CertificateUntrusted, CertificateCheck::UnknownIssuer},
      {QSslError::SelfSignedCertificate, CertificateCheck::SelfSigned},
      {QSslError::SelfSignedCertificateInChain, CertificateCheck::SelfSigned},
      {QSslError::CertificateExpired, CertificateCheck::Expired},
      {QSslError::CertificateNotYetValid, CertificateCheck::NotYetValid},
      {QSslError::HostNameMismatch, CertificateCheck::HostNameMismatch},
      {QSslError::CertificateRevoked, CertificateCheck::Other},
  };
  for (const auto &c : cases)
    EXPECT_EQ(net::checkOf(c.error), c.check) << int(c.error);

  // Each check once, in a fixed order, whatever order the errors came in.
  const QList<QSslError> errors = {QSslError(QSslError::HostNameMismatch),
                                   QSslError(QSslError::SelfSignedCertificate),
                                   QSslError(QSslError::HostNameMismatch)};
  // Works on a null certificate and needs no server. Three errors go in, with the host name twice
  // and first; two checks come out, SelfSigned before HostNameMismatch.
  const net::CertificateSummary summary = net::summariseCertificate(QSslCertificate(), errors);
  EXPECT_EQ(summary.failedChecks,
            (QList<CertificateCheck>{CertificateCheck::SelfSigned, CertificateCheck::HostNameMismatch}));
  // The texts are reduced in the same way as the checks: the repeated host-name error adds no
  // second line.
  EXPECT_EQ(summary.failureTexts.size(), 2);
  EXPECT_EQ(net::checkName(CertificateCheck::HostNameMismatch), u"host-name mismatch"_s);
  EXPECT_EQ(net::checkName(CertificateCheck::UnknownIssuer), u"unknown issuer"_s);
}

TEST(CertificateSummary, DialogRowsInOrder) {
  TinyHttpServer server(tlsOf(kExpired));
  const net::CertificateSummary summary = net::fetchServerCertificate(u"127.0.0.1"_s, server.port());
  // Titles, values and order are all compared, so a new or moved row has to be entered here too.
  // The failed checks form one row, joined with commas in the order of failedChecks.
  const std::vector<std::pair<QString, QString>> expected = {
      {u"Subject"_s, u"CN=BioStar2"_s},
      {u"Issuer"_s, u"CN=BioStar2"_s},
      {u"Valid from"_s, u"2000-01-01 00:00:00 UTC"_s},
      {u"Valid until"_s, u"2001-01-01 00:00:00 UTC"_s},
      {u"Failed checks"_s, u"self-signed, expired, host-name mismatch"_s},
      {u"SHA-256 fingerprint"_s, QLatin1String(kExpired.fingerprint)},
  };
  EXPECT_EQ(net::summaryRows(summary), expected);
  // Clearing the checks on a copy gives a verifying summary without a second server. Row 4,
  // counted from 0, is "Failed checks" and must then say "none" and not stay blank.
  net::CertificateSummary clean = summary;
  clean.failedChecks.clear();
  EXPECT_EQ(net::summaryRows(clean)[4].second, u"none"_s);
}

// Trust is offered when the served key is not the pinned one and there is a reason to ask: a
// failed check, or a pin that no longer matches. So a verifying certificate with another key
// pinned gets the offer, while a failing one whose key is already pinned does not.
TEST(CertificateSummary, TrustIsOfferedForAFailingOrChangedKeyOnly) {
  net::CertificateSummary failing;
  failing.publicKeyPin = QLatin1String(kSelfSigned.pin);
  failing.failedChecks = {CertificateCheck::SelfSigned};
  net::CertificateSummary verifying = failing;
  verifying.failedChecks.clear();
  const QString other = QLatin1String(kSelfSignedChanged.pin);
  const struct {
    const char *name;
    // A reference, so the summaries above have to outlive the table.
    const net::CertificateSummary &summary;
    QString pinned;
    bool offered;
  } cases[] = {
      {"failing, nothing pinned", failing, QString(), true},
      {"failing, this key pinned", failing, QLatin1String(kSelfSigned.pin), false},
      {"failing, another key pinned", failing, other, true},
      {"verifying, nothing pinned", verifying, QString(), false},
      {"verifying, another key pinned", verifying, other, true},
  };
  for (const auto &c : cases)
    EXPECT_EQ(net::offersTrust(c.summary, c.pinned), c.offered) << c.name;
  // With no pin read from the certificate there is nothing to store, so the offer is withheld
  // although a check failed.
  net::CertificateSummary unreadable = failing;
  unreadable.publicKeyPin.clear();
  EXPECT_FALSE(net::offersTrust(unreadable, QString()));
}
