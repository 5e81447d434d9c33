// HTTPS and wss with a throw-away self-signed certificate for 127.0.0.1.
#include "TestClient.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace bs2sim;
using namespace bs2sim::test;

namespace {

class Tls : public ::testing::Test {
protected:
  void SetUp() override {
    pair = testCertificate();
    if (!pair)
      GTEST_SKIP() << "openssl could not make a test certificate";
    sim.start(TlsFiles{pair->certificatePath, pair->keyPath});
  }
  std::optional<TestCertificate> pair;
  Simulator sim;
};

TEST_F(Tls, TrustedClientsGetTheWholeRoad) {
  EXPECT_TRUE(sim.isHttps());
  EXPECT_TRUE(sim.apiUrl().startsWith(u"https://127.0.0.1:"));
  EXPECT_TRUE(sim.wsUrl().startsWith(u"wss://127.0.0.1:"));

  const QString id = login(sim, pair->certificate);
  ASSERT_FALSE(id.isEmpty());
  FeedClient client(pair->certificate);
  ASSERT_TRUE(client.open(sim, sim.wsUrl())) << client.errorText.toStdString();
  client.socket().sendTextMessage(QStringLiteral("bs-session-id=") + id);
  ASSERT_TRUE(sim.waitFor([&] { return !sim.webSocketTextsReceived().isEmpty(); }, 5000));
  EXPECT_EQ(send(sim.apiUrl() + QStringLiteral("events/start"), "POST", "{}", session(id), pair->certificate)
                .status,
            200);
  sim.pushEvent(sim.punchEventFor(QStringLiteral("2"), QStringLiteral("541530001")));
  ASSERT_TRUE(sim.waitFor([&] { return !client.messages.isEmpty(); }, 5000));

  const Reply user =
      send(sim.apiUrl() + QStringLiteral("users/2"), "GET", {}, session(id), pair->certificate);
  EXPECT_EQ(user.status, 200);
  EXPECT_FALSE(object(user.body)[u"User"][u"photo"].toString().isEmpty());
}

TEST_F(Tls, UntrustedClientsAreRefusedOnBothSides) {
  const Reply reply = send(sim.apiUrl() + QStringLiteral("login"), "POST", "{}");
  EXPECT_EQ(reply.status, 0);
  EXPECT_FALSE(reply.error.isEmpty());
  FeedClient client;
  EXPECT_FALSE(client.open(sim, sim.wsUrl()));
  EXPECT_FALSE(client.errorText.isEmpty());
  EXPECT_TRUE(sim.requests().isEmpty());
}

TEST(TlsFilesCheck, UnreadableCertificateOrKeyIsAClearError) {
  const std::optional<TestCertificate> pair = testCertificate();
  if (!pair)
    GTEST_SKIP() << "openssl could not make a test certificate";
  QTemporaryDir dir;
  const QString junk = dir.filePath(QStringLiteral("junk.pem"));
  QFile file(junk);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("not a pem file\n");
  file.close();

  const struct {
    const char *name;
    TlsFiles files;
    const char *message;
  } cases[] = {
      {"missing certificate",
       {dir.filePath(QStringLiteral("none.pem")), pair->keyPath},
       "Cannot read the certificate"},
      {"missing key",
       {pair->certificatePath, dir.filePath(QStringLiteral("none.pem"))},
       "Cannot read the private key"},
      {"certificate not PEM", {junk, pair->keyPath}, "No PEM certificate"},
      {"key not PEM", {pair->certificatePath, junk}, "No unencrypted PEM private key"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Simulator sim;
    try {
      sim.start(c.files);
      ADD_FAILURE() << "started";
    } catch (const Exception &e) {
      EXPECT_TRUE(e.message().startsWith(QLatin1String(c.message))) << e.what();
    }
    EXPECT_EQ(sim.port(), 0);
  }
}

} // namespace
