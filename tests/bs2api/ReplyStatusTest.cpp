// What a reply's status alone tells the caller: a 401 to a session call is the session's end
// whatever its body, and 429 or 503 are a busy server, with the wait it asked for.
#include "SimFixture.h"

#include "bs2api/BS2Errors.h"

#include <QTimeZone>

#include <functional>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

TEST(RetryAfter, SecondsOrAnHttpDateWithinAnHour) {
  const QDateTime now(QDate(2026, 12, 19), QTime(7, 30), QTimeZone::utc());
  const struct {
    QByteArray value;
    std::optional<std::chrono::seconds> wait;
  } cases[] = {
      {"30", 30s},
      {" 120 ", 120s},
      {"0", 0s},
      {"3600", 3600s},
      {"3601", 3600s},                          // capped
      {"99999999999999999999", 3600s},          // digits beyond any integer, capped all the same
      {"Sat, 19 Dec 2026 07:31:30 GMT", 90s},   // an HTTP date, from now
      {"Sat, 19 Dec 2026 07:00:00 GMT", 0s},    // already past
      {"Sun, 20 Dec 2026 07:30:00 GMT", 3600s}, // a day off, capped
      {"-5", std::nullopt},
      {"1.5", std::nullopt},
      {"soon", std::nullopt},
      {"", std::nullopt},
      {"Sat, 19 Dec 2026 07:31:30 CET", std::nullopt}, // HTTP dates are always GMT
  };
  for (const auto &c : cases)
    EXPECT_EQ(bs2api::retryAfterWait(c.value, now), c.wait) << c.value.constData();
}

class ReplyStatus : public SimTest {
protected:
  void SetUp() override {
    SimTest::SetUp();
    login();
  }
};

// Every kind of session call, each ending its check the same way.
const struct SessionCall {
  const char *name;
  std::function<void(TDM_BS2API &, TResponse &)> call;
} kSessionCalls[] = {
    {"getUser",
     [](TDM_BS2API &api, TResponse &r) {
       TUser user;
       api.getUser(r, user, u"2"_s);
     }},
    {"getDevicesList",
     [](TDM_BS2API &api, TResponse &r) {
       TDevices devices;
       EXPECT_EQ(api.getDevicesList(r, devices).size(), 0);
       EXPECT_TRUE(devices.device.empty());
     }},
    {"getEvents",
     [](TDM_BS2API &api, TResponse &r) {
       std::vector<TMarcatge> rows;
       api.getEvents(r, rows, u"2021-01-01T00:00:00Z"_s, u"2022-01-01T00:00:00Z"_s, u"1"_s, u"4867"_s, false);
       EXPECT_TRUE(rows.empty());
     }},
    {"getCards",
     [](TDM_BS2API &api, TResponse &r) {
       int total = -1;
       api.getCards(r, total, 0, 10);
       EXPECT_EQ(total, 0);
     }},
    {"Logout", [](TDM_BS2API &api, TResponse &r) { api.Logout(r); }},
};

TEST_F(ReplyStatus, A401ToASessionCallIsTheSessionsEndWhateverItsBody) {
  const struct {
    const char *what;
    bs2sim::CannedReply reply;
    QString code; // what the check reads into `code` (the record starts with "old")
  } replies[] = {
      {"the server's own",
       {401, R"({"Response": {"code": "10", "message": "Login required."}})", false, {}},
       u"10"_s},
      {"no body (a proxy or gateway)", {401, {}, true, {}}, u"old"_s},
      {"a gateway's page",
       {401, "<html><body>401 Authorization Required</body></html>", false, {}},
       u"old"_s},
      {"JSON that is no object", {401, "[]", false, {}}, u"old"_s},
      {"another code", {401, R"({"Response": {"code": "11", "message": "Expired."}})", false, {}}, u"11"_s},
  };
  for (const SessionCall &call : kSessionCalls) {
    for (const auto &r : replies) {
      SCOPED_TRACE(std::string(call.name) + ", " + r.what);
      if (api.bs_session_id.isEmpty())
        login(); // after the Logout case
      sim.failNext(r.reply);
      TResponse response;
      response.ok = true;
      response.code = u"old"_s;
      EXPECT_FALSE(errorOf([&] { call.call(api, response); }).has_value()) << "no parse error surfaces";
      EXPECT_FALSE(response.ok);
      EXPECT_TRUE(response.sessionEnded);
      EXPECT_EQ(response.status, 401);
      EXPECT_EQ(response.code, r.code);
    }
  }
}

TEST_F(ReplyStatus, OnlyA401ToASessionCallEndsTheSession) {
  TResponse response;
  // A refused login is no session's end: it had none.
  EXPECT_EQ(raised([&] { api.Login(response, sim.apiUrl(), sim.adminLogin(), u"wrong"_s, {}); }),
            u"Invalid Login"_s);
  EXPECT_EQ(response.status, 401);
  EXPECT_FALSE(response.sessionEnded);
  login();
  sim.failNext(400, R"({"Response": {"code": "10", "message": "odd"}})");
  TUser user;
  api.getUser(response, user, u"2"_s);
  EXPECT_FALSE(response.sessionEnded);
  EXPECT_EQ(response.status, 400);
  // A record reused after the session's end says so no longer.
  sim.failNext(bs2sim::CannedReply{401, {}, true, {}});
  api.getUser(response, user, u"2"_s);
  ASSERT_TRUE(response.sessionEnded);
  api.getUser(response, user, u"2"_s);
  EXPECT_TRUE(response.ok);
  EXPECT_FALSE(response.sessionEnded);
  EXPECT_EQ(response.status, 200);
  // The real end of a session, as the server's time-out does it.
  sim.endSessions();
  api.getUser(response, user, u"2"_s);
  EXPECT_TRUE(response.sessionEnded);
  EXPECT_EQ(response.code, u"10"_s);
}

TEST_F(ReplyStatus, BusyAnswersRaiseServerBusyWithTheirWait) {
  const struct {
    int status;
    QByteArray retryAfter;
    bool busy;
    std::optional<std::chrono::seconds> wait;
  } cases[] = {
      {429, "30", true, 30s},
      {503, "120", true, 120s},
      {503, {}, true, std::nullopt},
      {429, "Wed, 21 Oct 2015 07:28:00 GMT", true, 0s},    // a date gone by
      {429, "Fri, 01 Jan 2100 00:00:00 GMT", true, 3600s}, // far off: at most an hour
      {429, "whenever", true, std::nullopt},
      {500, "30", false, std::nullopt}, // an error of its own, not busy
      {502, {}, false, std::nullopt},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.retryAfter.toStdString());
    sim.failNext(bs2sim::CannedReply{c.status, {}, false, c.retryAfter});
    TResponse response;
    TDevices devices;
    try {
      api.getDevicesList(response, devices);
      ADD_FAILURE() << "no error raised";
    } catch (const bs2api::HttpStatusError &e) {
      // The status rule holds for every one of them.
      EXPECT_EQ(e.message(), u"HTTPProtocolError:"_s + QString::number(c.status));
      EXPECT_EQ(e.status(), c.status);
      const auto *busy = dynamic_cast<const bs2api::ServerBusy *>(&e);
      ASSERT_EQ(busy != nullptr, c.busy);
      if (busy) {
        EXPECT_EQ(busy->retryAfter(), c.wait);
      }
    }
  }
  // The login and the generic calls say it too.
  sim.failNext(bs2sim::CannedReply{429, {}, false, "7"});
  TResponse response;
  try {
    api.Login(response, sim.apiUrl(), sim.adminLogin(), sim.adminPassword(), {});
    ADD_FAILURE() << "no error raised";
  } catch (const bs2api::ServerBusy &e) {
    EXPECT_EQ(e.retryAfter(), std::optional(7s));
  }
  sim.failNext(bs2sim::CannedReply{503, {}, true, "5"});
  EXPECT_THROW(api.Get(api.url + u"devices"_s), bs2api::ServerBusy);
}

} // namespace
