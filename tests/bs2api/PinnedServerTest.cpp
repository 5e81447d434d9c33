// A server with its own certificate, trusted by its pinned key: REST and the event channel.
#include "SimFixture.h"
#include "TestCertificates.h"

using namespace Qt::StringLiterals;

namespace {

bs2sim::TlsFiles tlsOf(const TestCertificate &c) {
  return {testCertificate(c.name) + u".pem"_s, testCertificate(c.name) + u".key"_s};
}

const QString kChanged = u"The server's certificate changed since it was trusted"_s;

} // namespace

class PinnedServer : public SimTest {
protected:
  void SetUp() override { serve(kSelfSigned); }

  // (Re)starts the simulator over HTTPS with this certificate, as a server whose certificate was
  // replaced would come back.
  void serve(const TestCertificate &c) {
    sim.stop();
    port = sim.start(tlsOf(c));
    portText = QString::number(port);
  }
  QString loginMessage() {
    return raised([&] {
      TResponse response;
      api.Login(response, true, sim.hostAddress(), portText, sim.adminLogin(), sim.adminPassword(),
                u"3002"_s);
    });
  }
  QString activateMessage() {
    return raised([&] { api.EventsActivate(true, sim.hostAddress(), portText, sink.callback()); });
  }
  void expectChanged(const QString &message, const TestCertificate &pinned, const TestCertificate &served) {
    EXPECT_TRUE(message.startsWith(kChanged)) << qPrintable(message);
    EXPECT_TRUE(message.contains(QLatin1String(pinned.pin))) << qPrintable(message);
    EXPECT_TRUE(message.contains(QLatin1String(served.pin))) << qPrintable(message);
    EXPECT_TRUE(message.contains(QLatin1String(served.fingerprint))) << qPrintable(message);
    EXPECT_TRUE(
        message.contains(u"an administrator can trust the new certificate on the configuration page"_s))
        << qPrintable(message);
  }
  // textsBefore: the session texts the simulator had already received before this attempt.
  void expectNoChannel(qsizetype textsBefore = 0) {
    EXPECT_EQ(sim.openWebSockets(), 0);
    EXPECT_EQ(sim.webSocketTextsReceived().size(), textsBefore);
    EXPECT_TRUE(requestsTo(u"/api/events/start"_s).isEmpty());
  }

  EventSink sink;
};

struct TrustCase {
  const char *name;
  TestCertificate served;
  const char *caFile;                    // nullptr: the system's roots only
  std::optional<TestCertificate> pinned; // nullopt: no pin
  enum { Accepted, RefusedAsNow, RefusedAsChanged } outcome;
  friend void PrintTo(const TrustCase &c, std::ostream *out) { *out << c.name; }
};

class PinnedServerTrust : public PinnedServer, public testing::WithParamInterface<TrustCase> {};

TEST_P(PinnedServerTrust, RestAndEventChannelDecideAlike) {
  const TrustCase c = GetParam();
  serve(c.served);
  if (c.caFile)
    api.setTrustedCaFile(testCertificate(c.caFile));
  if (c.pinned)
    api.setPinnedPublicKey(QLatin1String(c.pinned->pin));

  const QString rest = loginMessage();
  switch (c.outcome) {
  case TrustCase::Accepted: {
    ASSERT_TRUE(rest.isEmpty()) << qPrintable(rest);
    const QString wss = activateMessage();
    ASSERT_TRUE(wss.isEmpty()) << qPrintable(wss);
    ASSERT_TRUE(sim.waitFor([&] { return sim.startedFeeds() == 1; }, kWait));
    sim.pushText(u"{\"Event\": {}}"_s);
    ASSERT_TRUE(sim.waitFor([&] { return !sink.events.empty(); }, kWait));
    EXPECT_TRUE(sink.events[0]->has("Event"));
    break;
  }
  case TrustCase::RefusedAsNow: {
    EXPECT_TRUE(rest.contains(u"certificate"_s, Qt::CaseInsensitive)) << qPrintable(rest);
    EXPECT_FALSE(rest.startsWith(kChanged)) << qPrintable(rest);
    const QString wss = activateMessage();
    EXPECT_TRUE(wss.startsWith(u"WebSocketClient Error ["_s)) << qPrintable(wss);
    expectNoChannel();
    break;
  }
  case TrustCase::RefusedAsChanged:
    expectChanged(rest, *c.pinned, c.served);
    expectChanged(activateMessage(), *c.pinned, c.served);
    expectNoChannel();
    break;
  }
  EXPECT_TRUE(requestsTo(u"/api/login"_s).size() == (c.outcome == TrustCase::Accepted ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PinnedServerTrust,
    testing::Values(
        TrustCase{"SelfSignedWithoutPin", kSelfSigned, nullptr, std::nullopt, TrustCase::RefusedAsNow},
        // The certificate given as an authority still fails on its name: the reason for the pin.
        TrustCase{"SelfSignedAsCaFile", kSelfSigned, "self-signed.pem", std::nullopt,
                  TrustCase::RefusedAsNow},
        TrustCase{"SelfSignedPinned", kSelfSigned, nullptr, kSelfSigned, TrustCase::Accepted},
        TrustCase{"ChangedKey", kSelfSignedChanged, nullptr, kSelfSigned, TrustCase::RefusedAsChanged},
        TrustCase{"CaFileWithoutPin", kServer, "ca.pem", std::nullopt, TrustCase::Accepted},
        // With a pin, a chain the CA file vouches for counts for nothing: only the key does.
        TrustCase{"VerifiedChainOtherKey", kServer, "ca.pem", kSelfSigned, TrustCase::RefusedAsChanged},
        TrustCase{"VerifiedChainOwnKey", kServer, "ca.pem", kServer, TrustCase::Accepted}),
    [](const testing::TestParamInfo<TrustCase> &info) { return std::string(info.param.name); });

TEST_F(PinnedServer, TrustOnFirstUseThenTheMainRoadThenAChangedKey) {
  // The first contact fails; the certificate is fetched and its pin trusted.
  ASSERT_FALSE(loginMessage().isEmpty());
  const net::CertificateSummary summary = api.fetchServerCertificate(sim.hostAddress(), portText);
  EXPECT_EQ(summary.failedChecks, (QList<net::CertificateCheck>{net::CertificateCheck::SelfSigned,
                                                                net::CertificateCheck::HostNameMismatch}));
  EXPECT_EQ(summary.subject, u"CN=BioStar2"_s);
  EXPECT_EQ(summary.fingerprint, QLatin1String(kSelfSigned.fingerprint));
  ASSERT_EQ(summary.publicKeyPin, QLatin1String(kSelfSigned.pin));
  api.setPinnedPublicKey(summary.publicKeyPin);
  EXPECT_EQ(api.pinnedPublicKey(), summary.publicKeyPin);

  TResponse response;
  api.Login(response, true, sim.hostAddress(), portText, sim.adminLogin(), sim.adminPassword(), u"3002"_s);
  ASSERT_TRUE(response.ok);
  TUser user;
  api.getUser(response, user, u"20"_s);
  EXPECT_TRUE(response.ok);
  EXPECT_EQ(user.UserId, u"20"_s);
  TDevices devices;
  api.getDevicesList(response, devices);
  EXPECT_TRUE(response.ok);
  EXPECT_EQ(devices.device.size(), std::size_t(sim.deviceIds().size()));
  api.EventsActivate(true, sim.hostAddress(), portText, sink.callback());
  ASSERT_TRUE(sim.waitFor([&] { return sim.startedFeeds() == 1; }, kWait));
  sim.pushEvent(sim.punchEventFor(u"20"_s, u"541530003"_s));
  ASSERT_TRUE(sim.waitFor([&] { return !sink.events.empty(); }, kWait));
  EXPECT_EQ(sink.events[0]->path("Event.user_id.user_id")->text(), u"20"_s);
  api.EventsDeactivate();

  // The same server comes back with another key: refused on both roads, never silently.
  serve(kSelfSignedChanged);
  sim.clearRequests();
  const qsizetype textsBefore = sim.webSocketTextsReceived().size();
  expectChanged(loginMessage(), kSelfSigned, kSelfSignedChanged);
  expectChanged(activateMessage(), kSelfSigned, kSelfSignedChanged);
  expectNoChannel(textsBefore);
  EXPECT_TRUE(sim.requests().isEmpty());
  // What the dialog would show for the new one.
  EXPECT_EQ(api.fetchServerCertificate(sim.hostAddress(), portText).publicKeyPin,
            QLatin1String(kSelfSignedChanged.pin));
}

TEST_F(PinnedServer, PlainHttpIsUnaffectedByAPin) {
  sim.stop();
  startSim(false);
  api.setPinnedPublicKey(QLatin1String(kSelfSigned.pin));
  login();
  api.EventsActivate(false, sim.hostAddress(), portText, sink.callback());
  ASSERT_TRUE(sim.waitFor([&] { return sim.startedFeeds() == 1; }, kWait));
  sim.pushText(u"{\"Event\": {}}"_s);
  ASSERT_TRUE(sim.waitFor([&] { return !sink.events.empty(); }, kWait));
}

TEST_F(PinnedServer, RemovingThePinRestoresTheStandardVerification) {
  api.setPinnedPublicKey(QLatin1String(kSelfSigned.pin));
  ASSERT_TRUE(loginMessage().isEmpty());
  api.setPinnedPublicKey(QString());
  EXPECT_TRUE(loginMessage().contains(u"certificate"_s, Qt::CaseInsensitive));
  EXPECT_TRUE(activateMessage().startsWith(u"WebSocketClient Error ["_s));
}

TEST_F(PinnedServer, AValueThatIsNotAPinChangesNothing) {
  api.setPinnedPublicKey(QLatin1String(kSelfSigned.pin));
  for (const QString &bad : {u"sha256//AAAA"_s, u"D89/Z0DWwJDXcekFzmC2OOTYpga1pK8ffj6RWwc/y7o="_s, u"yes"_s})
    EXPECT_FALSE(raised([&] { api.setPinnedPublicKey(bad); }).isEmpty()) << qPrintable(bad);
  EXPECT_EQ(api.pinnedPublicKey(), QLatin1String(kSelfSigned.pin));
  EXPECT_TRUE(loginMessage().isEmpty());
}

TEST_F(PinnedServer, FetchingACertificateNeedsAPortAndAServer) {
  EXPECT_FALSE(raised([&] { api.fetchServerCertificate(sim.hostAddress(), u"https"_s); }).isEmpty());
  EXPECT_FALSE(raised([&] { api.fetchServerCertificate(sim.hostAddress(), u"70000"_s); }).isEmpty());
  sim.stop();
  EXPECT_FALSE(raised([&] { api.fetchServerCertificate(sim.hostAddress(), portText); }).isEmpty());
}
