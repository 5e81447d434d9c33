// The client's operations on replies written in the server's own shapes (tests/data/recorded),
// served byte for byte, so that the client is proven against the server and not only the simulator.
#include "../data/recorded/RecordedReply.h"
#include "SimFixture.h"

#include <QImage>

using namespace Qt::StringLiterals;

namespace {

class RecordedReplies : public SimTest {
protected:
  void SetUp() override {
    SimTest::SetUp();
    login();
  }
  // The next REST reply is the recorded one, whatever the request.
  void serve(const char *name) {
    const RecordedReply reply = recordedReply(name);
    sim.failNext(reply.status, reply.body);
  }
  TResponse response;
};

TEST_F(RecordedReplies, LoginReadsTheVersion) {
  serve("login");
  const json::Value reply = api.Login(response, sim.apiUrl(), sim.adminLogin(), sim.adminPassword(), {});
  EXPECT_TRUE(response.ok);
  EXPECT_EQ(response.message, u"Success"_s);
  EXPECT_EQ(reply.path("version.dbBiostarVersion")->text(), u"2.9.6.22"_s);
}

TEST_F(RecordedReplies, UserWithAJpegPhotoAndWithout) {
  serve("user_with_photo");
  TUser user;
  api.getUser(response, user, u"2"_s);
  ASSERT_TRUE(response.ok);
  EXPECT_EQ(user.Name(), u"Anna Puig"_s);
  EXPECT_EQ(user.UserGroup.Name, u"Staff"_s);
  EXPECT_EQ(user.PhotoExist, u"true"_s);
  QImage photo;
  ASSERT_TRUE(photo.loadFromData(QByteArray::fromBase64(user.Photo.toLatin1()), "JPEG"));
  EXPECT_EQ(photo.size(), QSize(60, 80));

  serve("user_without_photo");
  TUser without;
  api.getUser(response, without, u"4"_s);
  ASSERT_TRUE(response.ok);
  EXPECT_EQ(without.PhotoExist, u"false"_s);
  EXPECT_TRUE(without.Photo.isEmpty());
}

TEST_F(RecordedReplies, SessionErrorIsARefusalNotAFailure) {
  serve("session_error");
  TUser user;
  api.getUser(response, user, u"2"_s);
  EXPECT_FALSE(response.ok);
  EXPECT_EQ(response.code, u"10"_s);
  EXPECT_EQ(response.message, u"Login required."_s);
  EXPECT_TRUE(user.UserId.isEmpty());

  serve("session_error");
  TDevices devices;
  EXPECT_EQ(api.getDevicesList(response, devices).toCompact(), u"{}"_s);
  EXPECT_EQ(response.code, u"10"_s);
  EXPECT_TRUE(devices.device.empty());
}

TEST_F(RecordedReplies, ListsOfUsersDevicesAndGroups) {
  serve("user_list");
  TUsers users;
  api.getUsersList(response, users, u"a"_s);
  ASSERT_TRUE(response.ok);
  ASSERT_EQ(users.user.size(), 2u);
  EXPECT_EQ(users.user[1].UserId, u"4"_s);

  serve("device_list");
  TDevices devices;
  api.getDevicesList(response, devices);
  ASSERT_TRUE(response.ok);
  ASSERT_EQ(devices.device.size(), 2u);
  EXPECT_EQ(devices.device[0].Name, u"Main Entrance"_s);
  EXPECT_EQ(devices.device[1].Status, 0);

  // The group search is the one reply with numbers for ids.
  serve("user_groups_search");
  TUserGroups groups;
  api.getUserGroups(response, groups);
  ASSERT_TRUE(response.ok);
  ASSERT_EQ(groups.userGroup.size(), 3u);
  EXPECT_EQ(groups.FindId(u"Staff"_s), u"1002"_s);
}

TEST_F(RecordedReplies, EventSearchAndEventTypes) {
  serve("event_search");
  std::vector<TMarcatge> events;
  api.getEvents(response, events, {}, u"541530001"_s, u"4867,20480"_s, 100);
  ASSERT_TRUE(response.ok);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].Datetime, u"2024-07-13T09:18:31.00Z"_s);
  EXPECT_EQ(events[0].DatetimeZone, u"2024-07-13T11:18:31.000+02:00"_s);
  EXPECT_EQ(events[0].User.Name, u"Anna Puig"_s);

  serve("event_types");
  TEventTypes types;
  api.getEventTypesList(response, types, {u"SUCCESS"_s, u"FORCED"_s});
  ASSERT_TRUE(response.ok);
  ASSERT_EQ(types.eventTypes.size(), 3u);
  EXPECT_FALSE(types.eventTypes[0].Alterable);
  EXPECT_TRUE(types.eventTypes[2].Alterable); // "alertable" on the wire
}

TEST_F(RecordedReplies, WebSocketEventReachesTheCallbackWithItsTypeName) {
  EventSink sink;
  api.EventsActivate(false, sim.hostAddress(), portText, sink.callback());
  ASSERT_TRUE(sim.waitFor([&] { return sim.startedFeeds() == 1; }, kWait));
  sim.pushEvent(recordedReply("websocket_event").body);
  ASSERT_TRUE(sim.waitFor([&] { return !sink.events.empty(); }, kWait));
  ASSERT_TRUE(sink.events[0].has_value());
  const json::Value event = *sink.events[0]->path("Event");
  EXPECT_EQ(event.path("event_type_id.code")->text(), u"4867"_s);
  EXPECT_EQ(event.path("event_type_id.name")->text(), u"IDENTIFY_SUCCESS"_s);
  EXPECT_EQ(event.path("event_type_id.description")->text(), u"1:N authentication succeeded"_s);
  EXPECT_EQ(event.path("user_id.user_id")->text(), u"2"_s);
  EXPECT_EQ(event.path("device_id.id")->text(), u"541530001"_s);
}

} // namespace
