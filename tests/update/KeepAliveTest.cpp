// The update-service client against the simulator's update service.
#include "update/apiPelmarKeepAlive.h"

#include "QStringPrinter.h"
#include "app/common/VistrelIdentity.h"
#include "bs2-sim/Simulator.h"
#include "core/Exception.h"
#include "settings/APIRegistry.h"
#include "settings/AppIdentity.h"
#include "support/Raised.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString kPassword = u"3f5e0c7a9b1d2e4f6a8b0c1d3e5f7a9b1c3d5e7f9a0b2c4d6e8f0a1b3c5d7e9f"_s;
const QString kWrapped = u"ERROR POST-> apiPelmarKeepAlive.ultima_versio:"_s;

// A private settings store and a simulator whose update service answers as `service` says.
class KeepAlive : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(m_dir.isValid());
    m_oldConfigHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.path()));
    m_oldConfigDirs = qgetenv("XDG_CONFIG_DIRS");
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(m_dir.filePath(u"system"_s)));
    SetVistrelIdentity();
  }
  void TearDown() override {
    m_sim.reset();
    qputenv("XDG_CONFIG_HOME", m_oldConfigHome);
    qputenv("XDG_CONFIG_DIRS", m_oldConfigDirs);
  }

  void startService(const QByteArray &service, std::optional<bs2sim::TlsFiles> tls = {}) {
    const QString path = m_dir.filePath(u"fixture.json"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\"update\": " + service + "}");
    file.close();
    m_sim = std::make_unique<bs2sim::Simulator>(path);
    m_sim->start(std::move(tls));
    m_client = std::make_unique<TDM_apiPelmarKeepAlive>(baseUrl(), kPassword);
  }
  QString baseUrl() const { return m_sim->apiUrl() + u"update-service"_s; }

  // The outcome of one query: the result, or the error's message in `error`.
  struct Answer {
    bool result = false;
    QString version;
    QString releaseText;
    QString error;
  };
  Answer ask(TDM_apiPelmarKeepAlive &client) {
    Answer answer;
    answer.error = raised(
        [&] { answer.result = client.UltimaVersio(u"Vistrel"_s, answer.version, answer.releaseText); });
    return answer;
  }
  Answer ask() { return ask(*m_client); }

  QTemporaryDir m_dir;
  QByteArray m_oldConfigHome;
  QByteArray m_oldConfigDirs;
  std::unique_ptr<bs2sim::Simulator> m_sim;
  std::unique_ptr<TDM_apiPelmarKeepAlive> m_client;
};

const QByteArray kGoodService = "{\"password\": \"" + kPassword.toUtf8() +
                                "\", \"result\": true, \"actualitzacio\": \"New+%25s+for+%25s\"}";

TEST_F(KeepAlive, SendsOneAuthenticatedJsonPostAndReadsTheRelease) {
  startService(kGoodService);
  TAPIRegistry::SetString(AppIdentity().AppSettingsFolder, u"version"_s, u"V.1.2.3"_s);
  const Answer answer = ask();
  ASSERT_EQ(answer.error, QString());
  EXPECT_TRUE(answer.result);
  EXPECT_EQ(answer.version, u"V.1.2.3"_s);
  EXPECT_EQ(answer.releaseText, u"New+%25s+for+%25s"_s); // passed on still encoded

  const QList<bs2sim::RecordedRequest> requests = m_sim->requests();
  ASSERT_EQ(requests.size(), 1);
  const bs2sim::RecordedRequest &r = requests.first();
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.path, u"/api/update-service/ultima_versio"_s);
  EXPECT_EQ(r.query, QString());
  EXPECT_EQ(r.body, "{\"aplicacio\":\"Vistrel\"}");
  EXPECT_EQ(r.header("content-type"), "application/json");
  EXPECT_EQ(r.header("authorization"), "Basic " + (u"admin:"_s + kPassword).toUtf8().toBase64());
  EXPECT_EQ(r.header("accept"), "application/json, text/plain; q=0.9, text/html;q=0.8,");
  EXPECT_EQ(r.header("accept-charset"), "utf-8, *;q=0.8");
}

TEST_F(KeepAlive, AnAbsentVersionSettingReadsEmpty) {
  startService(kGoodService);
  const Answer answer = ask();
  EXPECT_EQ(answer.error, QString());
  EXPECT_EQ(answer.version, QString());
}

TEST_F(KeepAlive, TheVersionMayComeFromTheSystemWideSettings) {
  startService(kGoodService);
  QDir().mkpath(m_dir.filePath(u"system"_s));
  QFile file(m_dir.filePath(u"system/"_s + AppIdentity().AppSettingsFolder + u".json"_s));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(R"({"version": "V.1.3.0"})");
  file.close();
  EXPECT_EQ(ask().version, u"V.1.3.0"_s);
}

TEST_F(KeepAlive, WorksOverTls) {
  startService(kGoodService, bs2sim::TlsFiles{QStringLiteral(VISTREL_TEST_CERTS "/server.pem"),
                                              QStringLiteral(VISTREL_TEST_CERTS "/server.key")});
  // Not yet trusted: the certificate is checked.
  EXPECT_TRUE(ask().error.startsWith(kWrapped)) << ask().error.toStdString();
  m_client->setTrustedCaFile(QStringLiteral(VISTREL_TEST_CERTS "/ca.pem"));
  EXPECT_EQ(ask().error, QString());
}

TEST_F(KeepAlive, AWrongPasswordIsAnHttpProtocolError) {
  startService(kGoodService);
  TDM_apiPelmarKeepAlive wrong(baseUrl(), u"not the password"_s);
  EXPECT_EQ(ask(wrong).error,
            kWrapped +
                u"HTTPProtocolError = {\"message\":\"Unauthorized\",\"result\":false,\"status\":\"401\"}"_s);
}

TEST_F(KeepAlive, AFalseResultGivesStatusAndMessage) {
  struct Case {
    QByteArray result;
    QString error;
  } cases[] = {
      {"false", u"E17: Unknown application"_s},
      {"\"FALSE\"", u"E17: Unknown application"_s},
      {"0", u"E17: Unknown application"_s},
      {"\"maybe\"", u"'maybe' is not a valid boolean value"_s},
  };
  for (const Case &c : cases) {
    startService("{\"password\": \"" + kPassword.toUtf8() + "\", \"result\": " + c.result +
                 ", \"status\": \"E17\", \"message\": \"Unknown application\"}");
    EXPECT_EQ(ask().error, kWrapped + c.error) << c.result.toStdString();
  }
}

TEST_F(KeepAlive, TrueInOtherFormsIsTrue) {
  for (const QByteArray result : {"\"True\"", "1", "2.5"}) {
    startService("{\"password\": \"" + kPassword.toUtf8() + "\", \"result\": " + result +
                 ", \"actualitzacio\": \"x\"}");
    const Answer answer = ask();
    EXPECT_EQ(answer.error, QString()) << result.toStdString();
    EXPECT_TRUE(answer.result) << result.toStdString();
  }
}

TEST_F(KeepAlive, ErrorStatusesCarryTheReplyText) {
  startService("{\"password\": \"" + kPassword.toUtf8() +
               "\", \"http_status\": 500, \"reply\": {\"error\": \"database down\"}}");
  EXPECT_EQ(ask().error, kWrapped + u"HTTPProtocolError = {\"error\":\"database down\"}"_s);

  // Any status outside 2xx, redirects too.
  for (int status : {302, 404, 503}) {
    m_sim->failNext(status, "{\"why\":\"" + QByteArray::number(status) + "\"}");
    EXPECT_EQ(ask().error,
              kWrapped + u"HTTPProtocolError = {\"why\":\""_s + QString::number(status) + u"\"}"_s);
  }
}

TEST_F(KeepAlive, RepliesWithoutTheirPartsAreErrors) {
  struct Case {
    QByteArray reply;
    QString error;
  } cases[] = {
      {"{\"result\": true}", u"The reply has no \"rows\""_s},
      {"{\"result\": true, \"rows\": []}", u"The reply's \"rows\" is not an array with a row"_s},
      {"{\"result\": true, \"rows\": {\"actualitzacio\": \"x\"}}",
       u"The reply's \"rows\" is not an array with a row"_s},
      {"{\"result\": true, \"rows\": [{\"text\": \"x\"}]}",
       u"The reply's first row has no \"actualitzacio\""_s},
      {"{\"result\": true, \"rows\": [\"x\"]}", u"The reply's first row has no \"actualitzacio\""_s},
      {"{\"rows\": [{\"actualitzacio\": \"x\"}]}", u"The reply has no \"result\""_s},
  };
  for (const Case &c : cases) {
    startService("{\"password\": \"" + kPassword.toUtf8() + "\", \"reply\": " + c.reply + "}");
    EXPECT_EQ(ask().error, kWrapped + c.error) << c.reply.toStdString();
  }
}

TEST_F(KeepAlive, AReplyThatIsNotJsonIsAnError) {
  startService(kGoodService);
  m_sim->malformNext();
  const Answer answer = ask();
  EXPECT_TRUE(answer.error.startsWith(kWrapped)) << answer.error.toStdString();
  EXPECT_GT(answer.error.size(), kWrapped.size());
}

TEST_F(KeepAlive, AnUnreachableServiceIsAnError) {
  startService(kGoodService);
  const QString url = baseUrl();
  m_sim->stop();
  TDM_apiPelmarKeepAlive client(url, kPassword);
  const Answer answer = ask(client);
  EXPECT_TRUE(answer.error.startsWith(kWrapped)) << answer.error.toStdString();
  EXPECT_GT(answer.error.size(), kWrapped.size());
  EXPECT_FALSE(answer.error.contains(kPassword));
}

TEST(KeepAliveCreation, ThePasswordGoesOnlyOverTlsOrToThisMachine) {
  for (const QString &url : {u"https://updates.example/api"_s, u"http://127.0.0.1:8080/u"_s,
                             u"http://localhost/u"_s, u"http://[::1]:81"_s})
    EXPECT_EQ(raised([&] { TDM_apiPelmarKeepAlive client(url, kPassword); }), QString()) << url.toStdString();
  for (const QString &url :
       {u"http://updates.example/api"_s, u"ftp://127.0.0.1/u"_s, u"updates.example"_s, u""_s})
    EXPECT_EQ(raised([&] { TDM_apiPelmarKeepAlive client(url, kPassword); }),
              u"ERROR BasicAuth:the update service's address must be an https address: "_s + url)
        << url.toStdString();
}

} // namespace
