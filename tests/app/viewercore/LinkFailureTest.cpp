// Telling a refused login from a transport failure, and an ended session, against the simulator.
#include "app/viewercore/LinkFailure.h"

#include "bs2-sim/Simulator.h"
#include "bs2api/BS2_API_Socket_D12.h"
#include "bs2records/BS2_API_CustomTypes.h"
#include "core/Exception.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

class LinkFailureTest : public ::testing::Test {
protected:
  void SetUp() override { sim.start(); }
  bs2sim::Simulator sim;
  TDM_BS2API api{nullptr};
};

} // namespace

TEST_F(LinkFailureTest, ALoginTheServerRefusedIsNotATransportFailure) {
  const struct {
    const char *what;
    std::function<void(bs2sim::Simulator &)> before;
    bool wrongPassword;
    LinkFailure expected;
  } cases[] = {
      {"wrong password", [](bs2sim::Simulator &) {}, true, LinkFailure::LoginRefused},
      {"HTTP 500", [](bs2sim::Simulator &sim) { sim.failNext(500); }, false, LinkFailure::Transport},
      {"HTTP 503 from a proxy, no JSON",
       [](bs2sim::Simulator &sim) { sim.failNext(503, "Service Unavailable"); }, false,
       LinkFailure::Transport},
      {"server restarting (connections cut, then refused; last)",
       [](bs2sim::Simulator &sim) { sim.restart(60000); }, false, LinkFailure::Transport},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    c.before(sim);
    TResponse response;
    try {
      api.Login(response, sim.apiUrl(), sim.adminLogin(), c.wrongPassword ? u"not it"_s : sim.adminPassword(),
                QString());
      ADD_FAILURE() << "the login went through";
    } catch (const Exception &) {
      EXPECT_EQ(loginFailure(response), c.expected);
    }
  }
}

TEST_F(LinkFailureTest, AnEndedSessionIsToldApartFromOtherRefusals) {
  TResponse login;
  api.Login(login, sim.apiUrl(), sim.adminLogin(), sim.adminPassword(), QString());
  TUser user;
  TResponse fetched;
  api.getUser(fetched, user, u"2"_s);
  EXPECT_FALSE(sessionEnded(fetched)) << "a good reply";

  sim.failNext(400, R"({"Response": {"code": "101", "message": "Invalid request"}})");
  TResponse refused;
  api.getUser(refused, user, u"2"_s);
  EXPECT_FALSE(sessionEnded(refused)) << "another refusal";

  sim.endSessions();
  TResponse ended;
  api.getUser(ended, user, u"2"_s);
  EXPECT_TRUE(sessionEnded(ended));

  // A proxy or gateway that answers 401 without the server's JSON ends it just the same.
  api.Login(login, sim.apiUrl(), sim.adminLogin(), sim.adminPassword(), QString());
  sim.failNext(bs2sim::CannedReply{401, {}, true, {}});
  TResponse bare;
  api.getUser(bare, user, u"2"_s);
  EXPECT_TRUE(sessionEnded(bare));
}

TEST_F(LinkFailureTest, ABusyServerIsToldApartWithItsWait) {
  TResponse login;
  api.Login(login, sim.apiUrl(), sim.adminLogin(), sim.adminPassword(), QString());
  const auto failure = [&](const bs2sim::CannedReply &reply) -> std::optional<BusyServer> {
    sim.failNext(reply);
    TDevices devices;
    TResponse response;
    try {
      api.getDevicesList(response, devices);
    } catch (const std::exception &e) {
      return busyServer(e);
    }
    ADD_FAILURE() << "no error raised";
    return std::nullopt;
  };
  const std::optional<BusyServer> busy = failure({429, {}, false, "45"});
  ASSERT_TRUE(busy.has_value());
  EXPECT_EQ(busy->status, 429);
  EXPECT_EQ(busy->retryAfter, std::optional(std::chrono::seconds(45)));
  const std::optional<BusyServer> unavailable = failure({503, "Service Unavailable", false, {}});
  ASSERT_TRUE(unavailable.has_value());
  EXPECT_FALSE(unavailable->retryAfter.has_value());
  EXPECT_FALSE(failure({500, {}, false, "45"}).has_value()) << "an error of its own is not busy";
  EXPECT_FALSE(busyServer(Exception(u"HTTPProtocolError:429"_s)).has_value()) << "the type decides";
}

TEST_F(LinkFailureTest, OnlyAnAnswerOfTheServerItselfProvesTheSession) {
  TResponse login;
  api.Login(login, sim.apiUrl(), sim.adminLogin(), sim.adminPassword(), QString());
  const struct {
    const char *what;
    bs2sim::CannedReply reply;
    bool proves;
  } cases[] = {
      {"404, an unknown user",
       {404, R"({"Response": {"code": "1", "message": "Not found"}})", false, {}},
       true},
      {"403, a missing permission", {403, {}, false, {}}, true},
      {"500, the server failed before it looked", {500, {}, false, {}}, false},
      {"502 from a gateway", {502, "Bad Gateway", false, {}}, false},
      {"503, busy", {503, {}, false, "5"}, false},
      {"200 that is not the server's JSON", {200, "<html>portal</html>", false, {}}, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    sim.failNext(c.reply);
    TUser user;
    TResponse response;
    try {
      api.getUser(response, user, u"2"_s);
      ADD_FAILURE() << "no error raised";
    } catch (const std::exception &e) {
      EXPECT_EQ(answeredOnSession(e), c.proves);
    }
  }
  EXPECT_FALSE(answeredOnSession(Exception(u"HTTPProtocolError:404"_s))) << "the type decides";
}
