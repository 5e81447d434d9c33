#include "SimFixture.h"

using namespace Qt::StringLiterals;

// The program's main road: log in, open the channel, take a punch, fetch its user with photo, list
// the devices — over HTTP and over HTTPS with the test authority trusted.
class MainRoad : public SimTest, public testing::WithParamInterface<bool> {
protected:
  void SetUp() override { startSim(GetParam()); }
};

TEST_P(MainRoad, PunchToUserWithPhotoAndDeviceList) {
  TResponse response;
  api.Login(response, GetParam(), u"127.0.0.1"_s, portText, sim.adminLogin(), sim.adminPassword(), u"3002"_s);
  ASSERT_TRUE(response.ok);

  TUser shown;
  int punches = 0;
  api.EventsActivate(GetParam(), u"127.0.0.1"_s, portText, [&](const std::optional<json::Value> &jv) {
    // Like the viewer: fetch the user from inside the delivery.
    if (!jv || !jv->has("Event"))
      return;
    ++punches;
    TResponse userResponse;
    api.getUser(userResponse, shown, jv->path("Event.user_id.user_id")->text());
  });
  ASSERT_TRUE(sim.waitFor([&] { return sim.startedFeeds() == 1; }, kWait));

  sim.pushEvent(sim.punchEventFor(u"20"_s, u"541530003"_s));
  ASSERT_TRUE(sim.waitFor([&] { return punches == 1; }, kWait));
  EXPECT_EQ(shown.UserId, u"20"_s);
  EXPECT_EQ(shown.Name(), u"N\u00faria Ferrer"_s);
  EXPECT_FALSE(shown.Photo.isEmpty());

  TDevices devices;
  api.getDevicesList(response, devices);
  EXPECT_TRUE(response.ok);
  ASSERT_EQ(devices.device.size(), std::size_t(sim.deviceIds().size()));
  EXPECT_EQ(devices.device[2].Name, u"Office Floor 2"_s);

  api.EventsDeactivate();
  api.Logout(response);
  EXPECT_TRUE(response.ok);
}

INSTANTIATE_TEST_SUITE_P(Transports, MainRoad, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool> &info) {
                           return info.param ? "Https" : "Http";
                         });
