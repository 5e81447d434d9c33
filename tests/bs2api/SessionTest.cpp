#include "SimFixture.h"

using namespace Qt::StringLiterals;

namespace {
const QByteArray kAccept = "application/json, text/plain; q=0.9, text/html;q=0.8,";
const QByteArray kAcceptCharset = "utf-8, *;q=0.8";
} // namespace

class Session : public SimTest {};

TEST_F(Session, LoginBuildsBothUrlsAndSendsTheExactBody) {
  sim.setLoginVersion(u"2.9.4.12"_s);
  TResponse response;
  const json::Value reply =
      api.Login(response, false, u"127.0.0.1"_s, portText, sim.adminLogin(), sim.adminPassword(), u"3002"_s);
  EXPECT_EQ(api.url, u"http://127.0.0.1:"_s + portText + u"/api/"_s);
  EXPECT_EQ(api.url_ta, u"http://127.0.0.1:3002/tna/"_s);
  EXPECT_TRUE(response.ok);
  EXPECT_EQ(response.code, u"0"_s);
  EXPECT_EQ(api.bs_session_id, sim.sessionId());
  EXPECT_FALSE(api.bs_session_id.isEmpty());
  ASSERT_TRUE(reply.path("version.dbBiostarVersion").has_value());

  const QList<bs2sim::RecordedRequest> requests = sim.requests();
  ASSERT_EQ(requests.size(), 1);
  const bs2sim::RecordedRequest &login = requests[0];
  EXPECT_EQ(login.method, "POST");
  EXPECT_EQ(login.path, u"/api/login"_s);
  EXPECT_EQ(login.body, "{\"User\": {\"login_id\": \"" + sim.adminLogin().toUtf8() + "\",\"password\": \"" +
                            sim.adminPassword().toUtf8() + "\"}}");
  EXPECT_EQ(login.header("Content-Type"), "application/json");
  EXPECT_EQ(login.header("Accept"), kAccept);
  EXPECT_EQ(login.header("Accept-Charset"), kAcceptCharset);
  EXPECT_FALSE(login.hasHeader("bs-session-id"));
}

TEST_F(Session, PasswordWithQuoteAndBackslashStaysValidJson) {
  api.url = sim.apiUrl();
  api.login_id = u"ad\"min"_s;
  api.password = u"pa\"ss\\w\u00f6rd"_s;
  TResponse response;
  api.Login(response); // the stored-credential form raises nothing for a refusal
  EXPECT_FALSE(response.ok);

  const QByteArray body = sim.requests().value(0).body;
  EXPECT_EQ(body,
            QByteArray(R"({"User": {"login_id": "ad\"min","password": "pa\"ss\\w)") + "\xc3\xb6" + "rd\"}}");
  const json::Value parsed = json::Value::parse(QByteArrayView(body));
  EXPECT_EQ(parsed.path("User.password")->text(), api.password);
  EXPECT_EQ(parsed.path("User.login_id")->text(), api.login_id);
}

TEST_F(Session, RefusedLoginRaisesInvalidLoginWithTheServersReason) {
  TResponse response;
  const QString message =
      raised([&] { api.Login(response, sim.apiUrl(), sim.adminLogin(), u"wrong"_s, {}); });
  EXPECT_EQ(message, u"Invalid Login"_s);
  EXPECT_FALSE(response.ok);
  EXPECT_EQ(response.code, u"20"_s);
  EXPECT_TRUE(response.message.startsWith(u"Login failed"_s));
  EXPECT_TRUE(api.bs_session_id.isEmpty());
  EXPECT_EQ(api.password, u"wrong"_s); // kept for the stored-credential login
  EXPECT_TRUE(api.url_ta.isEmpty());
}

TEST_F(Session, SessionHeaderOnEveryCallAndEmptyAfterLogout) {
  login();
  const QByteArray session = api.bs_session_id.toUtf8();
  TResponse response;
  TUser user;
  api.getUser(response, user, u"2"_s);
  api.getDevices(response, {});
  api.Get(api.url + u"devices"_s);
  api.Post(api.url + u"events/stop"_s, u"{}"_s);
  const json::Value logout = api.Logout(response);
  EXPECT_TRUE(response.ok);
  EXPECT_TRUE(api.bs_session_id.isEmpty());

  QList<bs2sim::RecordedRequest> requests = sim.requests();
  ASSERT_EQ(requests.size(), 5);
  for (const bs2sim::RecordedRequest &r : requests) {
    EXPECT_EQ(r.header("bs-session-id"), session) << qPrintable(r.path);
    EXPECT_EQ(r.header("Accept"), kAccept);
  }
  EXPECT_EQ(requests[4].path, u"/api/logout"_s);
  EXPECT_EQ(requests[4].method, "POST");
  EXPECT_TRUE(requests[4].body.isEmpty());

  // Logged out: the header still goes out, empty, and the server refuses without an error raised.
  sim.clearRequests();
  api.getDevices(response, {});
  EXPECT_FALSE(response.ok);
  EXPECT_EQ(response.code, u"10"_s);
  const bs2sim::RecordedRequest after = sim.requests().value(0);
  EXPECT_TRUE(after.hasHeader("bs-session-id"));
  EXPECT_TRUE(after.header("bs-session-id").isEmpty());
}

TEST_F(Session, LogoutDropsTheSessionEvenWhenTheReplyFails) {
  login();
  sim.failNext(500);
  TResponse response;
  EXPECT_EQ(raised([&] { api.Logout(response); }), u"HTTPProtocolError:500"_s);
  EXPECT_TRUE(api.bs_session_id.isEmpty());
}

TEST_F(Session, StoredCredentialLoginReplacesTheSession) {
  login();
  const QString first = api.bs_session_id;
  TResponse response;
  api.Login(response);
  EXPECT_TRUE(response.ok);
  EXPECT_NE(api.bs_session_id, first);
  EXPECT_EQ(api.bs_session_id, sim.sessionId());
}

struct CheckCase {
  const char *name;
  QByteArray body;
  bool ok;
  QString code;
  QString message;
};

class CheckResponseTest : public SimTest, public testing::WithParamInterface<CheckCase> {};

TEST_P(CheckResponseTest, FillsTheRecordFromTheFirstResponseMember) {
  const CheckCase c = GetParam();
  sim.failNext(200, c.body);
  TResponse response;
  response.code = u"old"_s;
  response.message = u"old"_s;
  response.ok = true;
  response.ta_ok = true;
  api.url = sim.apiUrl();
  api.getDevices(response, {});
  EXPECT_EQ(response.ok, c.ok);
  EXPECT_FALSE(response.ta_ok);
  EXPECT_EQ(response.code, c.code);
  EXPECT_EQ(response.message, c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, CheckResponseTest,
    testing::Values(
        CheckCase{"CodeOnly", R"({"Response": {"code": "0"}})", true, u"0"_s, u"old"_s},
        CheckCase{"NumberZero", R"({"Response": {"code": 0, "message": "fine"}})", true, u"0"_s, u"fine"_s},
        CheckCase{"TwoZeros", R"({"Response": {"code": "00"}})", false, u"00"_s, u"old"_s},
        CheckCase{"ZeroAndBlank", R"({"Response": {"code": "0 "}})", false, u"0 "_s, u"old"_s},
        CheckCase{
            "TwoResponses",
            R"({"X": 1, "Response": {"code": "7", "message": "first"}, "Response": {"code": "0", "message": "second"}})",
            false, u"7"_s, u"first"_s},
        CheckCase{"LaterFieldWins", R"({"Response": {"code": "0", "message": "a", "code": "5"}})", false,
                  u"5"_s, u"a"_s},
        CheckCase{"NoResponse", R"({"DeviceCollection": {"total": "0"}})", false, u"old"_s, u"old"_s},
        CheckCase{"ResponseNotAnObject", R"({"Response": "0"})", false, u"old"_s, u"old"_s}),
    [](const testing::TestParamInfo<CheckCase> &info) { return std::string(info.param.name); });

struct StatusCase {
  int status;
  QString raised; // empty: no error, the body is checked
};

class StatusRuleTest : public SimTest, public testing::WithParamInterface<StatusCase> {};

TEST_P(StatusRuleTest, OnlyFourHundredAndFourOhOneComeBackAsRefusals) {
  const StatusCase c = GetParam();
  sim.failNext(c.status, R"({"Response": {"code": "99", "message": "refused here"}})");
  api.url = sim.apiUrl();
  TResponse response;
  const QString message = raised([&] { api.getDevices(response, u"1"_s); });
  EXPECT_EQ(message, c.raised);
  if (c.raised.isEmpty()) {
    EXPECT_FALSE(response.ok);
    EXPECT_EQ(response.code, u"99"_s);
    EXPECT_EQ(response.message, u"refused here"_s);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, StatusRuleTest,
    testing::Values(StatusCase{400, {}}, StatusCase{401, {}}, StatusCase{301, u"HTTPProtocolError:301"_s},
                    StatusCase{302, u"HTTPProtocolError:302"_s}, StatusCase{303, u"HTTPProtocolError:303"_s},
                    StatusCase{307, u"HTTPProtocolError:307"_s}, StatusCase{308, u"HTTPProtocolError:308"_s},
                    StatusCase{403, u"HTTPProtocolError:403"_s}, StatusCase{404, u"HTTPProtocolError:404"_s},
                    StatusCase{500, u"HTTPProtocolError:500"_s}, StatusCase{503, u"HTTPProtocolError:503"_s}),
    [](const testing::TestParamInfo<StatusCase> &info) {
      return "Http" + std::to_string(info.param.status);
    });

TEST_F(Session, RedirectIsNeverASuccessfulLogin) {
  // A success body behind a redirect status, and a redirect without a body.
  for (const QByteArray &body :
       {QByteArray(R"({"Response": {"code": "0", "message": "Success"}})"), QByteArray()}) {
    SCOPED_TRACE(body.toStdString());
    sim.failNext(307, body);
    TResponse response;
    EXPECT_EQ(raised([&] { api.Login(response, sim.apiUrl(), sim.adminLogin(), sim.adminPassword(), {}); }),
              u"HTTPProtocolError:307"_s);
    EXPECT_FALSE(response.ok);
  }
  sim.failNext(302);
  EXPECT_EQ(raised([&] { api.Get(sim.apiUrl() + u"devices"_s); }), u"HTTPProtocolError:302"_s);
}

TEST_F(Session, GenericCallsFollowTheStatusRuleToo) {
  api.url = sim.apiUrl();
  sim.failNext(404);
  EXPECT_EQ(raised([&] { api.Get(api.url + u"nothing"_s); }), u"HTTPProtocolError:404"_s);
  sim.failNext(500);
  EXPECT_EQ(raised([&] { api.Post(api.url + u"nothing"_s, u"{}"_s); }), u"HTTPProtocolError:500"_s);
}

TEST_F(Session, RepliesThatAreNotObjectsRaise) {
  login();
  TResponse response;
  for (const QByteArray &body : {QByteArray("[1, 2]"), QByteArray("\"text\""), QByteArray("{\"a\": ")}) {
    sim.failNext(200, body);
    response.ok = true;
    EXPECT_FALSE(raised([&] { api.getDevices(response, {}); }).isEmpty()) << body.constData();
    EXPECT_TRUE(response.ok) << "the check never began";
  }
  sim.malformNext();
  EXPECT_FALSE(raised([&] { api.getDevices(response, {}); }).isEmpty());
  // The client stays usable after a bad reply.
  api.getDevices(response, {});
  EXPECT_TRUE(response.ok);
}

TEST_F(Session, TransportFailureRaisesLibcurlsMessage) {
  api.url = u"http://127.0.0.1:1/api/"_s;
  TResponse response;
  const QString message = raised([&] { api.getDevices(response, {}); });
  EXPECT_TRUE(message.contains(u"connect"_s, Qt::CaseInsensitive)) << qPrintable(message);
}

TEST_F(Session, GetAndPostReturnTheBodyText) {
  login();
  const QString devices = api.Get(api.url + u"devices"_s);
  EXPECT_TRUE(json::Value::parse(devices).has("DeviceCollection"));

  sim.failNext(200, R"({"echo": true})");
  EXPECT_EQ(api.Post(api.url + u"anything"_s, u"{\"x\": 1}"_s), u"{\"echo\": true}"_s);
  const bs2sim::RecordedRequest post = sim.requests().last();
  EXPECT_EQ(post.method, "POST");
  EXPECT_EQ(post.body, "{\"x\": 1}");
  EXPECT_EQ(post.header("Content-Type"), "application/json");
}

TEST_F(Session, TaCallUsesItsOwnBaseAndSessionAndFormats) {
  TResponse response;
  // The simulator has no T&A API: point the T&A base at its REST API, whose replies are injected.
  api.Login(response, sim.apiUrl(), sim.adminLogin(), sim.adminPassword(), sim.apiUrl());
  api.bs_ta_session_id = u"ta-77"_s;
  sim.clearRequests();

  sim.failNext(200, R"({"a": {"b": [1, "x"]}})", 2);
  EXPECT_EQ(api.taCall(u"report"_s, u"{\"q\": 1}"_s, rmPUT, false), u"{\"a\":{\"b\":[1,\"x\"]}}"_s);
  const QString indented = api.taCall(u"report"_s, {}, rmGET, true);
  EXPECT_EQ(indented, u"{\n  \"a\": {\n    \"b\": [\n      1,\n      \"x\"\n    ]\n  }\n}"_s);

  const QList<bs2sim::RecordedRequest> requests = sim.requests();
  ASSERT_EQ(requests.size(), 2);
  EXPECT_EQ(requests[0].method, "PUT");
  EXPECT_EQ(requests[0].path, u"/api/report"_s);
  EXPECT_EQ(requests[0].body, "{\"q\": 1}");
  EXPECT_EQ(requests[0].header("bs-ta-session-id"), "ta-77");
  EXPECT_FALSE(requests[0].hasHeader("bs-session-id"));
  EXPECT_EQ(requests[1].method, "GET");
}

class HttpsSession : public SimTest {
protected:
  void SetUp() override { startSim(true); }
};

TEST_F(HttpsSession, LoginBuildsHttpsUrls) {
  TResponse response;
  api.Login(response, true, u"127.0.0.1"_s, portText, sim.adminLogin(), sim.adminPassword(), u"3002"_s);
  EXPECT_TRUE(response.ok);
  EXPECT_EQ(api.url, u"https://127.0.0.1:"_s + portText + u"/api/"_s);
  EXPECT_EQ(api.url_ta, u"https://127.0.0.1:3002/tna/"_s);
}

TEST_F(HttpsSession, UntrustedCertificateIsRefused) {
  api.setTrustedCaFile(QString());
  TResponse response;
  const QString message = raised([&] {
    api.Login(response, true, u"127.0.0.1"_s, portText, sim.adminLogin(), sim.adminPassword(), {});
  });
  EXPECT_TRUE(message.contains(u"certificate"_s, Qt::CaseInsensitive)) << qPrintable(message);
  EXPECT_TRUE(sim.requests().isEmpty());

  api.setTrustedCaFile(testCertificate("other-ca.pem"));
  EXPECT_FALSE(raised([&] { api.Login(response); }).isEmpty());
  EXPECT_TRUE(sim.requests().isEmpty());
}

TEST(TrustedCaFile, UnreadableFileIsRefusedAndTheOldTrustKept) {
  TDM_BS2API api(nullptr);
  api.setTrustedCaFile(testCertificate("ca.pem"));
  EXPECT_FALSE(raised([&] { api.setTrustedCaFile(u"/nonexistent.pem"_s); }).isEmpty());
  EXPECT_FALSE(raised([&] { api.setTrustedCaFile(testCertificate("server.key")); }).isEmpty());
  EXPECT_EQ(api.trustedCaFile(), testCertificate("ca.pem"));
}
