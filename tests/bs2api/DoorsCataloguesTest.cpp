// Doors, event types and Wiegand formats against the simulator.
#include "SimFixture.h"

using namespace Qt::StringLiterals;

class DoorsCatalogues : public SimTest {
protected:
  void SetUp() override {
    SimTest::SetUp();
    login();
  }
  TResponse response;
};

TEST_F(DoorsCatalogues, DoorListAppendsTheServersDoorsByName) {
  std::vector<TIdName> doors{TIdName{{}, u"old"_s, u"Old"_s}};
  api.DoorList(response, doors);
  EXPECT_TRUE(response.ok);
  EXPECT_EQ(last().method, "POST");
  EXPECT_EQ(last().path, u"/api/v2/doors/search"_s);
  EXPECT_EQ(last().body,
            R"({"limit": 1000,"search_text": "","door_group_id": "1","order_by": "name:false"})");
  ASSERT_EQ(doors.size(), 4u);
  EXPECT_EQ(doors[0].Id, u"old"_s);
  EXPECT_EQ(doors[1], (TIdName{{}, u"5"_s, u"Archive Room"_s}));
  EXPECT_EQ(doors[2].Name, u"Main Entrance Door"_s);
}

struct DoorReply {
  const char *name;
  int status;
  QByteArray body;
  QStringList ids; // of the doors added
  QString raised;
};

class DoorListReplies : public DoorsCatalogues, public testing::WithParamInterface<DoorReply> {};

TEST_P(DoorListReplies, AddWhatTheCollectionHolds) {
  const DoorReply c = GetParam();
  std::vector<TIdName> doors;
  sim.failNext(c.status, c.body);
  EXPECT_EQ(raised([&] { api.DoorList(response, doors); }), c.raised);
  QStringList ids;
  for (const TIdName &door : doors)
    ids.append(door.Id);
  EXPECT_EQ(ids, c.ids);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, DoorListReplies,
    testing::Values(
        DoorReply{
            "TotalZero",
            200,
            R"({"DoorCollection": {"total": "0", "rows": [{"id": "1", "name": "A"}]}, "Response": {"code": "0"}})",
            {},
            {}},
        DoorReply{
            "ReadWhateverTheCheck",
            200,
            R"({"DoorCollection": {"total": 2, "rows": [{"id": "1", "name": "A"}, {"id": 2, "name": "B"}]}, "Response": {"code": "7"}})",
            {u"1"_s, u"2"_s},
            {}},
        DoorReply{"Refusal", 401, R"({"Response": {"code": "10", "message": "Login required."}})", {}, {}},
        DoorReply{"TotalNotInteger",
                  200,
                  R"({"DoorCollection": {"total": "1.0", "rows": []}})",
                  {},
                  u"'1.0' is not a valid integer value"_s},
        DoorReply{
            "RowWithoutNameNotAdded",
            200,
            R"({"DoorCollection": {"total": "3", "rows": [{"id": "1", "name": "A"}, {"id": "2"}, {"id": "3", "name": "C"}]}})",
            {u"1"_s},
            u"Required member \"name\" is missing"_s}),
    [](const testing::TestParamInfo<DoorReply> &info) { return std::string(info.param.name); });

TEST_F(DoorsCatalogues, DoorOpenSendsTheIdUnquoted) {
  api.DoorOpen(response, 5);
  EXPECT_TRUE(response.ok);
  EXPECT_EQ(last().path, u"/api/doors/open"_s);
  EXPECT_EQ(last().body, R"({"DoorCollection": {"total": 1,"rows": [{"id":5}]}})");
  EXPECT_EQ(sim.openedDoors(), QStringList{u"5"_s});

  EXPECT_EQ(raised([&] { api.DoorOpen(response, -3); }), u"HTTPProtocolError:404"_s);
  EXPECT_EQ(last().body, R"({"DoorCollection": {"total": 1,"rows": [{"id":-3}]}})");
  EXPECT_EQ(sim.openedDoors().size(), 1);
}

TEST_F(DoorsCatalogues, EventTypesPassTheFilterOnce) {
  sim.failNext(200, R"({"EventTypeCollection": {"rows": [
                          {"code": "1", "name": "Door opened"}, {"code": "2", "name": "door locked"},
                          {"code": "3", "name": "DOOR"}, {"code": "4", "description": "Door without a name"},
                          {"code": "5", "name": "Door and door"}]}, "Response": {"code": "0"}})",
               4);
  const struct {
    QStringList filter;
    std::vector<int> codes;
  } cases[] = {
      {{u"Door"_s, u"door"_s}, {1, 2, 5}},
      {{}, {}},
      {{QString()}, {}},
      {{u"DOOR"_s, QString()}, {3}},
  };
  for (const auto &c : cases) {
    TEventTypes types;
    api.getEventTypesList(response, types, c.filter);
    EXPECT_TRUE(response.ok);
    std::vector<int> codes;
    for (const TEventType &t : types.eventTypes)
      codes.push_back(t.Code);
    EXPECT_EQ(codes, c.codes) << c.filter.join(u'|').toStdString();
  }
  EXPECT_EQ(last().method, "GET");
  EXPECT_EQ(last().path, u"/api/event_types"_s);
}

TEST_F(DoorsCatalogues, EventTypesFromTheServerAndOnRefusal) {
  TEventTypes types;
  api.getEventTypesList(response, types, {u"Door"_s});
  ASSERT_EQ(types.eventTypes.size(), 3u);
  EXPECT_EQ(types.eventTypes[0].Code, 20480);
  EXPECT_TRUE(types.eventTypes[0].Alterable);
  EXPECT_TRUE(types.eventTypes[2].EnableAlert);

  sim.failNext(
      400,
      R"({"EventTypeCollection": {"rows": [{"code": "1", "name": "Door"}]}, "Response": {"code": "5"}})");
  api.getEventTypesList(response, types, {u"Door"_s});
  EXPECT_FALSE(response.ok);
  EXPECT_EQ(types.eventTypes.size(), 3u);

  sim.failNext(
      200,
      R"({"EventTypeCollection": {"rows": [{"code": "x1", "name": "Door"}]}, "Response": {"code": "0"}})");
  EXPECT_EQ(raised([&] { api.getEventTypesList(response, types, {u"Door"_s}); }),
            u"'x1' is not a valid integer value"_s);
  EXPECT_EQ(types.eventTypes.size(), 4u); // appended before the load
}

TEST_F(DoorsCatalogues, WiegandFormatsInReplyOrderWhateverTheCheck) {
  TWiegandFormats formats;
  api.getWiegandFormats(response, formats);
  EXPECT_EQ(last().path, u"/api/cards/wiegand_formats"_s);
  ASSERT_EQ(formats.wiegandFormat.size(), 3u);
  EXPECT_EQ(formats.wiegandFormat[0].Length, 26);
  EXPECT_EQ(formats.wiegandFormat[2].Id, u"2"_s);

  sim.failNext(
      400,
      R"({"WiegandFormatCollection": {"rows": [{"id": "7", "length": 35}, {"id": "8", "length": "long"}]},
                        "Response": {"code": "5"}})");
  EXPECT_EQ(raised([&] { api.getWiegandFormats(response, formats); }),
            u"'long' is not a valid integer value"_s);
  ASSERT_EQ(formats.wiegandFormat.size(), 5u);
  EXPECT_EQ(formats.wiegandFormat[3].Length, 35);
  EXPECT_EQ(formats.wiegandFormat[4].Id, u"8"_s);

  sim.failNext(400, R"({"WiegandFormatCollection": {"rows": [{"id": "9"}]}, "Response": {"code": "5"}})");
  api.getWiegandFormats(response, formats);
  EXPECT_FALSE(response.ok);
  EXPECT_EQ(formats.wiegandFormat.back().Id, u"9"_s);
}
