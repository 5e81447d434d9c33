// The simulator's administration endpoints: users, groups, cards, the event log, doors and
// catalogues, as the server would keep and answer them.
#include "TestClient.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

using namespace bs2sim;
using namespace bs2sim::test;

namespace {

class AdminRest : public ::testing::Test {
protected:
  void SetUp() override {
    sim.start();
    s = session(login(sim));
  }
  Reply api(const QString &path, const QByteArray &method = "GET", const QByteArray &body = {}) {
    return send(sim.apiUrl() + path, method, body, s);
  }
  QJsonObject ok(const QString &path, const QByteArray &method = "GET", const QByteArray &body = {}) {
    const Reply reply = api(path, method, body);
    EXPECT_EQ(reply.status, 200) << path.toStdString() << " " << reply.body.toStdString();
    return object(reply.body);
  }
  // Status and "Response" code of a refused request.
  std::pair<int, QString> refusal(const QString &path, const QByteArray &method,
                                  const QByteArray &body = {}) {
    const Reply reply = api(path, method, body);
    return {reply.status, object(reply.body)[u"Response"][u"code"].toString()};
  }
  QStringList ids(const QJsonObject &reply, const char *collection, const char *key = "id") {
    QStringList found;
    for (const QJsonValue &row : reply[QLatin1String(collection)][u"rows"].toArray())
      found.append(row[QLatin1String(key)].toString());
    return found;
  }
  Simulator sim;
  Headers s;
};

const std::pair<int, QString> kBadRequest{400, QStringLiteral("101")};

TEST_F(AdminRest, NewEndpointsNeedASession) {
  const struct {
    QByteArray method;
    const char *path;
  } endpoints[] = {{"POST", "v2/users/search"}, {"GET", "users?limit=0"},
                   {"POST", "users"},           {"DELETE", "users?id=2"},
                   {"PUT", "users/2"},          {"GET", "setting/custom_fields"},
                   {"GET", "user_groups"},      {"POST", "v2/user_groups/search"},
                   {"POST", "user_groups"},     {"GET", "cards"},
                   {"POST", "cards"},           {"GET", "cards/wiegand_formats"},
                   {"POST", "events/search"},   {"POST", "events/export"},
                   {"POST", "v2/doors/search"}, {"POST", "doors/open"},
                   {"GET", "event_types"}};
  for (const auto &e : endpoints) {
    SCOPED_TRACE(e.path);
    const Reply reply = send(sim.apiUrl() + QLatin1String(e.path), e.method, "{}");
    EXPECT_EQ(reply.status, 401);
  }
}

TEST_F(AdminRest, UsersSearchAndListFollowGroupsTextOrderAndPaging) {
  const QJsonObject found =
      ok(QStringLiteral("v2/users/search"), "POST",
         R"({"limit": 0, "search_text": "PUIG", "user_group_id": "1", "order_by": "name:false"})");
  EXPECT_EQ(ids(found, "UserCollection", "user_id"), QStringList{QStringLiteral("2")});
  EXPECT_FALSE(found[u"UserCollection"][u"rows"][0].toObject().contains(u"photo"));

  // A group holds the users of the groups below it.
  ok(QStringLiteral("user_groups"), "POST", R"({"UserGroup": {"parent_id": {"id": 1002}, "name": "Night"}})");
  ok(QStringLiteral("users"), "POST",
     R"({"User": {"user_id": "40", "name": "Aaron", "user_group_id": {"id": 1005}}})");
  EXPECT_EQ(
      ids(ok(QStringLiteral("users?limit=0&group_id=1002&order_by=name:false")), "UserCollection", "user_id"),
      (QStringList{QStringLiteral("40"), QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("20")}));
  EXPECT_EQ(
      ids(ok(QStringLiteral("users?limit=2&offset=1&order_by=user_id:true")), "UserCollection", "user_id"),
      (QStringList{QStringLiteral("20"), QStringLiteral("5")}));
  EXPECT_EQ(ok(QStringLiteral("users?limit=1"))[u"UserCollection"][u"total"].toString(), u"7");

  EXPECT_EQ(refusal(QStringLiteral("users?limit=-1"), "GET"), kBadRequest);
  EXPECT_EQ(refusal(QStringLiteral("users?group_id=77"), "GET"), kBadRequest);
  EXPECT_EQ(refusal(QStringLiteral("users?order_by=photo:true"), "GET"), kBadRequest);
}

TEST_F(AdminRest, CreatingAUserChecksEverythingBeforeChangingAnything) {
  const struct {
    const char *name;
    QByteArray body;
    std::pair<int, QString> refused;
  } cases[] = {
      {"not JSON", "{\"User\": ", kBadRequest},
      {"no id", R"({"User": {"name": "x"}})", kBadRequest},
      {"id in use", R"({"User": {"user_id": "2", "name": "x"}})", {400, QStringLiteral("201")}},
      {"unknown group", R"({"User": {"user_id": "41", "name": "x", "user_group_id": {"id": 9}}})",
       kBadRequest},
      {"bad date", R"({"User": {"user_id": "41", "name": "x", "start_datetime": "soon"}})", kBadRequest},
      {"unknown card", R"({"User": {"user_id": "41", "name": "x", "cards": [{"id": "2"}, {"id": "99"}]}})",
       kBadRequest},
      {"card of another user",
       R"({"User": {"user_id": "41", "name": "x", "cards": [{"id": "2"}, {"id": "1"}]}})", kBadRequest},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(refusal(QStringLiteral("users"), "POST", c.body), c.refused);
  }
  // Card 2 stayed free, and no user 41 came to be.
  const QJsonArray cards = ok(QStringLiteral("cards"))[u"CardCollection"][u"rows"].toArray();
  EXPECT_EQ(cards[1][u"is_assigned"].toString(), u"false");
  EXPECT_EQ(api(QStringLiteral("users/41")).status, 404);
}

TEST_F(AdminRest, CardsFollowTheirUserThroughCreationChangeAndRemoval) {
  ok(QStringLiteral("users"), "POST",
     R"({"User": {"user_id": "41", "name": "Eva", "user_group_id": {"id": 1004}, "cards": [{"id": "2"}],
         "start_datetime": "2021-01-01T00:00:00.000Z"}})");
  auto card = [&](int index) {
    return ok(QStringLiteral("cards"))[u"CardCollection"][u"rows"][index].toObject();
  };
  EXPECT_EQ(card(1)[u"user_id"][u"user_id"].toString(), u"41");
  EXPECT_EQ(card(1)[u"is_assigned"].toString(), u"true");
  const QJsonObject user = ok(QStringLiteral("users/41"))[u"User"].toObject();
  EXPECT_EQ(user[u"user_group_id"][u"name"].toString(), u"Visitors");
  EXPECT_EQ(user[u"card_count"].toString(), u"1");
  EXPECT_EQ(user[u"cards"][0][u"card_id"].toString(), u"1002");

  ok(QStringLiteral("users/41"), "PUT", R"({"User": {"cards": [{"id": "3"}], "user_id": "99"}})");
  EXPECT_FALSE(card(1).contains(u"user_id"));
  EXPECT_EQ(card(2)[u"user_id"][u"name"].toString(), u"Eva");
  EXPECT_EQ(ok(QStringLiteral("users/41"))[u"User"][u"user_id"].toString(), u"41");
  EXPECT_EQ(refusal(QStringLiteral("users/41"), "PUT", R"({"User": {"expiry_datetime": 5}})"), kBadRequest);
  EXPECT_EQ(refusal(QStringLiteral("users/77"), "PUT", R"({"User": {}})"),
            (std::pair{404, QStringLiteral("1004")}));

  ok(QStringLiteral("users?id=41"), "DELETE");
  EXPECT_EQ(card(2)[u"is_assigned"].toString(), u"false");
  EXPECT_EQ(refusal(QStringLiteral("users?id=41"), "DELETE"), (std::pair{404, QStringLiteral("1004")}));
}

TEST_F(AdminRest, GroupsGrowUnderAKnownParentWithUniqueNames) {
  const QJsonObject made = ok(QStringLiteral("user_groups"), "POST",
                              R"({"UserGroup": {"parent_id": {"id": 1003}, "name": "Plumbing"}})");
  EXPECT_EQ(made[u"UserGroup"][u"id"].toString(), u"1005");
  const QJsonArray rows = ok(QStringLiteral("user_groups"))[u"UserGroupCollection"][u"rows"].toArray();
  EXPECT_EQ(rows.last()[u"depth"].toString(), u"2");
  EXPECT_EQ(rows.last()[u"parent_id"][u"name"].toString(), u"Maintenance");
  EXPECT_EQ(refusal(QStringLiteral("user_groups"), "POST",
                    R"({"UserGroup": {"parent_id": {"id": 1003}, "name": "Plumbing"}})"),
            (std::pair{400, QStringLiteral("211")}));
  EXPECT_EQ(refusal(QStringLiteral("user_groups"), "POST",
                    R"({"UserGroup": {"parent_id": {"id": 8}, "name": "X"}})"),
            kBadRequest);
  EXPECT_EQ(refusal(QStringLiteral("user_groups"), "POST",
                    R"({"UserGroup": {"parent_id": {"id": 1}, "name": " "}})"),
            kBadRequest);
}

TEST_F(AdminRest, CardPagesAndCreation) {
  sim.replaceCards(5);
  const QJsonObject page = ok(QStringLiteral("cards?offset=3&limit=10"));
  EXPECT_EQ(page[u"CardCollection"][u"total"].toString(), u"5");
  EXPECT_EQ(ids(page, "CardCollection", "card_id"), (QStringList{QStringLiteral("4"), QStringLiteral("5")}));
  EXPECT_EQ(refusal(QStringLiteral("cards?offset=x"), "GET"), kBadRequest);

  const QByteArray two = R"({"CardCollection": {"rows": [
      {"card_type": {"id": "1", "type": "0"}, "card_id": "900", "wiegand_format_id": {"id": "2"}},
      {"card_type": {"id": "0", "type": "1"}, "card_id": "901", "display_card_id": "0901"}]}})";
  const QJsonObject made = ok(QStringLiteral("cards"), "POST", two);
  EXPECT_EQ(ids(made, "CardCollection"), (QStringList{QStringLiteral("6"), QStringLiteral("7")}));
  EXPECT_EQ(made[u"CardCollection"][u"rows"][0][u"card_type"][u"name"].toString(), u"WIEGAND");
  EXPECT_EQ(made[u"CardCollection"][u"rows"][1][u"display_card_id"].toString(), u"0901");
  EXPECT_EQ(sim.cardCount(), 7);

  const struct {
    const char *name;
    QByteArray body;
    std::pair<int, QString> refused;
  } cases[] = {
      {"number taken",
       R"({"CardCollection": {"rows": [{"card_type": {"id": "0"}, "card_id": "900"}]}})",
       {400, QStringLiteral("202")}},
      {"twice in one request",
       R"({"CardCollection": {"rows": [{"card_type": {"id": "0"}, "card_id": "8"}, {"card_type": {"id": "0"}, "card_id": "8"}]}})",
       {400, QStringLiteral("202")}},
      {"unknown format",
       R"({"CardCollection": {"rows": [{"card_type": {"id": "1"}, "card_id": "8", "wiegand_format_id": {"id": "9"}}]}})",
       kBadRequest},
      {"type out of range", R"({"CardCollection": {"rows": [{"card_type": {"id": "9"}, "card_id": "8"}]}})",
       kBadRequest},
      {"no rows", R"({"CardCollection": {}})", kBadRequest},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(refusal(QStringLiteral("cards"), "POST", c.body), c.refused);
  }
  EXPECT_EQ(sim.cardCount(), 7);
}

TEST_F(AdminRest, EventSearchAppliesConditionsOrderAndLimit) {
  auto search = [&](const QByteArray &conditions, const char *orders, int limit) {
    return ok(QStringLiteral("events/search"), "POST",
              R"({"Query": {"limit": )" + QByteArray::number(limit) + R"(, "conditions": [)" + conditions +
                  R"(], "orders": [)" + orders + "]}}");
  };
  const QJsonObject window = search(
      R"({"column": "datetime", "operator": 3, "values": ["2026-12-19T07:30:00Z", "2026-12-19T08:30:00.000Z"]})",
      R"({"column": "datetime", "descending": true})", 0);
  EXPECT_EQ(ids(window, "EventCollection"), (QStringList{QStringLiteral("4"), QStringLiteral("3"),
                                                         QStringLiteral("2"), QStringLiteral("1")}));
  const QJsonObject after =
      search(R"({"column": "datetime", "operator": 5, "values": ["2026-12-19T14:30:00.000+01:00"]})",
             R"({"column": "datetime", "descending": false})", 2);
  EXPECT_EQ(ids(after, "EventCollection"), (QStringList{QStringLiteral("20"), QStringLiteral("21")}));
  const QJsonObject typed = search(R"({"column": "device_id", "operator": 0, "values": ["541530003"]},
                {"column": "event_type_id", "operator": 2, "values": [4865, "20480"]})",
                                   "", 0);
  EXPECT_EQ(ids(typed, "EventCollection"), (QStringList{QStringLiteral("6"), QStringLiteral("12"),
                                                        QStringLiteral("18"), QStringLiteral("24")}));
  EXPECT_TRUE(
      ids(search(R"({"column": "event_type_id", "operator": 2, "values": []})", "", 0), "EventCollection")
          .isEmpty());

  for (
      const QByteArray &bad :
      {QByteArray(R"({"Query": {"conditions": []}})"), QByteArray(R"({"query": {"limit": 1}})"),
       QByteArray(
           R"({"Query": {"limit": 1, "conditions": [{"column": "color", "operator": 0, "values": [1]}]}})"),
       QByteArray(
           R"({"Query": {"limit": 1, "conditions": [{"column": "datetime", "operator": 5, "values": ["x"]}]}})"),
       QByteArray(
           R"({"Query": {"limit": 1, "conditions": [{"column": "device_id", "operator": 0, "values": [{}]}]}})"),
       QByteArray(R"({"Query": {"limit": 1, "orders": [{"column": "hint"}]}})")}) {
    EXPECT_EQ(refusal(QStringLiteral("events/search"), "POST", bad), kBadRequest) << bad.toStdString();
  }
}

TEST_F(AdminRest, ExportWritesTheSelectedEventsAsCsv) {
  const QJsonObject reply = ok(QStringLiteral("events/export"), "POST", R"({"Query": {"limit": 2,
      "conditions": [{"column": "device_id", "operator": 0, "values": ["541530001"]}],
      "columns": ["datetime", "device_id.name", "user_id", "event_type_id", "door_id.name"],
      "headers": ["Date", "Device, name", "User", "Event", "Door"],
      "orders": [{"column": "datetime", "descending": false}]}})");
  const QString uri = reply[u"File"][u"uri"].toString();
  EXPECT_EQ(sim.exportedFile(uri), QByteArray("Date,\"Device, name\",User,Event,Door\r\n"
                                              "2026-12-19T07:30:00.00Z,Main Entrance,Administrator,4867,\r\n"
                                              "2026-12-19T08:30:00.00Z,Main Entrance,Marta Soler,6400,\r\n"));
  EXPECT_TRUE(sim.exportedFile(QStringLiteral("/download/none.csv")).isEmpty());
  EXPECT_EQ(refusal(QStringLiteral("events/export"), "POST",
                    R"({"Query": {"limit": 1, "columns": ["datetime"], "headers": []}})"),
            kBadRequest);
}

TEST_F(AdminRest, AnExportsFileIsServedUnderDownloadWithASession) {
  const QJsonObject reply = ok(QStringLiteral("events/export"), "POST", R"({"Query": {"limit": 1,
      "columns": ["datetime"], "headers": ["Date"]}})");
  const QString uri = reply[u"File"][u"uri"].toString();
  const QString server = sim.apiUrl().chopped(5); // without "/api/"
  const Reply file = send(server + uri, "GET", {}, s);
  EXPECT_EQ(file.status, 200);
  EXPECT_EQ(file.header("content-type"), "text/csv;charset=UTF-8");
  EXPECT_EQ(file.body, sim.exportedFile(uri));
  EXPECT_EQ(file.body, "Date\r\n2026-12-19T07:30:00.00Z\r\n");
  EXPECT_EQ(send(server + uri, "GET").status, 401);
  EXPECT_EQ(send(server + QStringLiteral("/download/none.csv"), "GET", {}, s).status, 404);
  EXPECT_EQ(send(server + uri, "POST", {}, s).status, 405);
  // Logged beside the API's requests.
  EXPECT_EQ(sim.requests().last().path, uri);
  EXPECT_EQ(sim.requests().last().method, "POST");
}

TEST_F(AdminRest, APhotoMemberSetsOrRemovesTheUsersPhoto) {
  const QByteArray png = QByteArrayLiteral("iVBORw0KGgo=");
  ok(QStringLiteral("users"), "POST",
     R"({"User": {"user_id": "42", "name": "Photo", "photo": ")" + png + "\"}}");
  QJsonObject user = ok(QStringLiteral("users/42"))[u"User"].toObject();
  EXPECT_EQ(user[u"photo_exists"].toString(), u"true");
  EXPECT_EQ(user[u"photo"].toString().toLatin1(), png);

  ok(QStringLiteral("users/2"), "PUT", R"({"User": {"photo": ")" + png + "\"}}");
  EXPECT_EQ(ok(QStringLiteral("users/2"))[u"User"][u"photo"].toString().toLatin1(), png);
  ok(QStringLiteral("users/2"), "PUT", R"({"User": {"photo": ""}})");
  user = ok(QStringLiteral("users/2"))[u"User"].toObject();
  EXPECT_EQ(user[u"photo_exists"].toString(), u"false");
  EXPECT_FALSE(user.contains(u"photo"));
  EXPECT_EQ(user[u"name"].toString(), u"Anna Puig"); // the other members stay

  EXPECT_EQ(refusal(QStringLiteral("users/3"), "PUT", R"({"User": {"photo": 7}})"), kBadRequest);
  EXPECT_EQ(ok(QStringLiteral("users/3"))[u"User"][u"photo_exists"].toString(), u"true");
}

TEST_F(AdminRest, DoorsByGroupAndTextAndOpening) {
  EXPECT_EQ(ids(ok(QStringLiteral("v2/doors/search"), "POST",
                   R"({"limit": 1000, "search_text": "", "door_group_id": "1", "order_by": "name:true"})"),
                "DoorCollection"),
            (QStringList{QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("5")}));
  EXPECT_EQ(ids(ok(QStringLiteral("v2/doors/search"), "POST",
                   R"({"limit": 1, "search_text": "DOOR", "door_group_id": "1"})"),
                "DoorCollection"),
            QStringList{QStringLiteral("1")});
  EXPECT_EQ(ids(ok(QStringLiteral("v2/doors/search"), "POST", R"({"door_group_id": "2"})"), "DoorCollection"),
            QStringList{QStringLiteral("5")});

  ok(QStringLiteral("doors/open"), "POST",
     R"({"DoorCollection": {"total": 2, "rows": [{"id": 1}, {"id": "2"}]}})");
  EXPECT_EQ(refusal(QStringLiteral("doors/open"), "POST",
                    R"({"DoorCollection": {"rows": [{"id": 5}, {"id": 6}]}})"),
            (std::pair{404, QStringLiteral("1004")}));
  EXPECT_EQ(sim.openedDoors(), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
}

TEST_F(AdminRest, CataloguesAsCollections) {
  const QJsonObject types = ok(QStringLiteral("event_types"));
  EXPECT_EQ(types[u"EventTypeCollection"][u"total"].toString(), u"6");
  EXPECT_EQ(types[u"EventTypeCollection"][u"rows"][1][u"code"].toString(), u"4867");
  EXPECT_EQ(ids(ok(QStringLiteral("cards/wiegand_formats")), "WiegandFormatCollection"),
            (QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")}));
  EXPECT_EQ(
      ok(QStringLiteral("setting/custom_fields"))[u"CustomFieldCollection"][u"rows"][0][u"name"].toString(),
      u"Badge");
}

TEST(AdminFixture, ArraysAreReadAndCheckedFromTheFile) {
  QTemporaryDir dir;
  auto write = [&](const QByteArray &json) {
    const QString path = dir.filePath(QStringLiteral("f.json"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(json);
    return path;
  };
  Simulator sim(
      write(R"({"admin": {"password": "p"}, "doors": [{"id": "3", "name": "Gate"}], "cards": []})"));
  sim.start();
  EXPECT_EQ(sim.cardCount(), 0);
  const Reply doors =
      send(sim.apiUrl() + QStringLiteral("v2/doors/search"), "POST", "{}", session(login(sim)));
  EXPECT_EQ(object(doors.body)[u"DoorCollection"][u"rows"][0][u"name"].toString(), u"Gate");

  for (const auto &[json, reason] :
       {std::pair{QByteArray(R"({"cards": {}})"), "\"cards\" must be an array"},
        std::pair{QByteArray(R"({"events": [1]})"), "events[0] is not an object"}}) {
    try {
      Simulator bad(write(json));
      ADD_FAILURE() << "accepted " << json.toStdString();
    } catch (const Exception &e) {
      EXPECT_TRUE(e.message().contains(QLatin1String(reason))) << e.what();
    }
  }
}

} // namespace
