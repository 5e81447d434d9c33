// One reply of each kind from the simulator, held against the replies written in the server's own
// shapes (tests/data/recorded): the same members carry the same JSON kinds, scalars are text (numbers
// only in the group search), dates have two fraction digits, events and event types are complete.
#include "../data/recorded/RecordedReply.h"
#include "TestClient.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QRegularExpression>

using namespace bs2sim;
using namespace bs2sim::test;

namespace {

const char *kindOf(const QJsonValue &v) {
  switch (v.type()) {
  case QJsonValue::Null:
    return "null";
  case QJsonValue::Bool:
    return "Boolean";
  case QJsonValue::Double:
    return "number";
  case QJsonValue::String:
    return "string";
  case QJsonValue::Array:
    return "array";
  case QJsonValue::Object:
    return "object";
  case QJsonValue::Undefined:
    break;
  }
  return "absent";
}

// Members of `recorded` that `simulated` lacks or sends as another kind, as "path: recorded kind
// vs simulated kind". Arrays compare their first elements; "photo" is compared by kind only.
void compareShapes(const QJsonValue &recorded, const QJsonValue &simulated, const QString &path,
                   QStringList &differences, const QStringList &optional) {
  if (simulated.isUndefined()) {
    if (!optional.contains(path))
      differences.append(path + QStringLiteral(": missing"));
    return;
  }
  if (recorded.type() != simulated.type()) {
    differences.append(path + QStringLiteral(": ") + QLatin1String(kindOf(recorded)) +
                       QStringLiteral(" vs ") + QLatin1String(kindOf(simulated)));
    return;
  }
  if (recorded.isObject()) {
    const QJsonObject r = recorded.toObject(), s = simulated.toObject();
    for (auto it = r.begin(); it != r.end(); ++it)
      compareShapes(it.value(), s.value(it.key()), path + u'.' + it.key(), differences, optional);
  } else if (recorded.isArray() && !recorded.toArray().isEmpty() && !simulated.toArray().isEmpty()) {
    compareShapes(recorded.toArray().first(), simulated.toArray().first(), path + QStringLiteral("[0]"),
                  differences, optional);
  }
}

// Paths of scalars that are not text, and of date-times not written with two fraction digits. The
// server's "httpResponseStatus" beside "Response" is the one number every reply carries.
void checkScalars(const QJsonValue &value, const QString &path, QStringList &numbers, QStringList &dates) {
  static const QRegularExpression kDate(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d\dZ$)"));
  if (path == u".httpResponseStatus") {
    if (!value.isDouble())
      numbers.append(path + QStringLiteral(" (not a number)"));
  } else if (value.isObject()) {
    const QJsonObject o = value.toObject();
    for (auto it = o.begin(); it != o.end(); ++it)
      checkScalars(it.value(), path + u'.' + it.key(), numbers, dates);
  } else if (value.isArray()) {
    const QJsonArray a = value.toArray();
    for (qsizetype i = 0; i < a.size(); ++i)
      checkScalars(a.at(i), path + u'[' + QString::number(i) + u']', numbers, dates);
  } else if (!value.isString()) {
    numbers.append(path);
  } else if ((path.endsWith(QStringLiteral("datetime")) || path.endsWith(QStringLiteral("birthday"))) &&
             !kDate.match(value.toString()).hasMatch()) {
    dates.append(path + QStringLiteral(" = ") + value.toString());
  }
}

class Shapes : public ::testing::Test {
protected:
  void SetUp() override {
    sim.start();
    id = login(sim);
  }
  Reply api(const QString &path, const QByteArray &method = "GET", const QByteArray &body = {}) {
    return send(sim.apiUrl() + path, method, body, session(id));
  }
  // The simulated reply has the recorded reply's status and shape; every scalar is text unless
  // `numbersAllowed`, and every date has two fraction digits.
  void expectShape(const char *recordedName, const Reply &reply, bool numbersAllowed = false,
                   const QStringList &optional = {}) {
    SCOPED_TRACE(recordedName);
    const RecordedReply recorded = recordedReply(recordedName);
    if (recorded.status != 0) {
      EXPECT_EQ(reply.status, recorded.status);
    }
    QStringList differences, numbers, dates;
    compareShapes(recorded.object(), object(reply.body), QString(), differences, optional);
    EXPECT_TRUE(differences.isEmpty()) << differences.join(u'\n').toStdString();
    checkScalars(object(reply.body), QString(), numbers, dates);
    if (!numbersAllowed) {
      EXPECT_TRUE(numbers.isEmpty()) << numbers.join(u'\n').toStdString();
    }
    EXPECT_TRUE(dates.isEmpty()) << dates.join(u'\n').toStdString();
  }

  Simulator sim;
  QString id;
};

// Members a real reply may carry that the built-in set has no reason to: the administrator's
// birthday, the optional texts of users, an icon of a device key.
const QStringList kOptional{
    QStringLiteral(".User.birthday"),
    QStringLiteral(".User.permission.filter"),
    QStringLiteral(".User.permission.module"),
    QStringLiteral(".version.dbVersion"),
    QStringLiteral(".User.email"),
    QStringLiteral(".User.phone"),
    QStringLiteral(".User.user_title"),
    QStringLiteral(".User.department"),
    QStringLiteral(".User.cards[0].wiegand_format_id"),
    QStringLiteral(".User.user_custom_fields[0].custom_field.type"),
    QStringLiteral(".User.user_custom_fields[0].custom_field.order"),
    QStringLiteral(".UserCollection.rows[0].email"),
    QStringLiteral(".UserGroupCollection.rows[0].inherited"),
    QStringLiteral(".DeviceCollection.rows[0].tna.tna_keys[0].icon"),
};

TEST_F(Shapes, LoginAndUsers) {
  const QByteArray credentials = "{\"User\": {\"login_id\": \"" + sim.adminLogin().toUtf8() +
                                 "\",\"password\": \"" + sim.adminPassword().toUtf8() + "\"}}";
  // No public source shows the login's "version": sent only when asked for.
  EXPECT_FALSE(
      object(send(sim.apiUrl() + QStringLiteral("login"), "POST", credentials).body).contains(u"version"));
  sim.setLoginVersion(QStringLiteral("2.9.6.22"));
  expectShape("login", send(sim.apiUrl() + QStringLiteral("login"), "POST", credentials), false, kOptional);
  // users/2 has a card and a custom field, users/4 no photo.
  const Reply withPhoto = api(QStringLiteral("users/2"));
  expectShape("user_with_photo", withPhoto, false, kOptional);
  EXPECT_TRUE(object(withPhoto.body)[u"User"][u"photo"].toString().startsWith(u"/9j/"));
  const Reply without = api(QStringLiteral("users/4"));
  expectShape("user_without_photo", without, false, kOptional);
  EXPECT_FALSE(object(without.body)[u"User"].toObject().contains(u"photo"));
  expectShape("user_list",
              api(QStringLiteral("v2/users/search"), "POST",
                  R"({"limit": 0, "search_text": "", "user_group_id": "1", "order_by": "user_id:false"})"),
              false, kOptional);
}

TEST_F(Shapes, GroupSearchIsTheOneReplyWithNumbers) {
  const Reply search = api(QStringLiteral("v2/user_groups/search"), "POST", "{}");
  expectShape("user_groups_search", search, true, kOptional);
  const QJsonObject collection = object(search.body)[u"UserGroupCollection"].toObject();
  EXPECT_TRUE(collection[u"total"].isDouble());
  for (const QJsonValue &row : collection[u"rows"].toArray()) {
    EXPECT_TRUE(row[u"id"].isDouble());
    EXPECT_TRUE(row[u"depth"].isDouble());
    EXPECT_TRUE(row[u"name"].isString());
  }
  // The plain group list keeps text.
  const QJsonObject list = object(api(QStringLiteral("user_groups")).body)[u"UserGroupCollection"].toObject();
  EXPECT_TRUE(list[u"total"].isString());
  EXPECT_TRUE(list[u"rows"][0][u"id"].isString());
}

TEST_F(Shapes, DevicesAndEventTypes) {
  expectShape("device_list", api(QStringLiteral("devices")), false, kOptional);
  const Reply types = api(QStringLiteral("event_types"));
  expectShape("event_types", types, false, kOptional);
  for (const QJsonValue &row : object(types.body)[u"EventTypeCollection"][u"rows"].toArray()) {
    SCOPED_TRACE(row[u"code"].toString().toStdString());
    for (const char *member :
         {"code", "name", "description", "enable_alert", "alertable", "alert_name", "alert_message"})
      EXPECT_TRUE(row.toObject().contains(QLatin1String(member))) << member;
    EXPECT_FALSE(row.toObject().contains(u"alterable"));
  }
}

TEST_F(Shapes, EventSearchTakesBothColumnSpellings) {
  const auto search = [&](const char *device, const char *type, const char *user) {
    return api(
        QStringLiteral("events/search"), "POST",
        QByteArray(R"({"Query": {"limit": 0, "conditions": [)") + R"({"column": ")" + device +
            R"(", "operator": 0, "values": ["541530002"]}, {"column": ")" + type +
            R"(", "operator": 2, "values": ["4867", "4865"]}, {"column": ")" + user +
            R"(", "operator": 0, "values": ["2"]}], "orders": [{"column": "datetime", "descending": false}]}})");
  };
  const Reply documented = search("device_id.id", "event_type_id.code", "user_id.user_id");
  expectShape("event_search", documented, false, kOptional);
  const QJsonArray rows = object(documented.body)[u"EventCollection"][u"rows"].toArray();
  ASSERT_FALSE(rows.isEmpty());
  for (const QJsonValue &row : rows) {
    EXPECT_EQ(row[u"device_id"][u"id"].toString(), u"541530002");
    EXPECT_EQ(row[u"user_id"][u"user_id"].toString(), u"2");
  }
  EXPECT_EQ(object(search("device_id", "event_type_id", "user_id").body), object(documented.body));
  // Dotted forms of the other columns, and the server's own storage time.
  const Reply group =
      api(QStringLiteral("events/search"), "POST",
          R"({"Query": {"limit": 0, "conditions": [{"column": "user_group_id.id", "operator": 0,
                              "values": ["1002"]}, {"column": "server_datetime", "operator": 5,
                              "values": ["2026-12-19T07:30:00.00Z"]}]}})");
  ASSERT_EQ(group.status, 200);
  const QJsonArray staff = object(group.body)[u"EventCollection"][u"rows"].toArray();
  ASSERT_FALSE(staff.isEmpty());
  for (const QJsonValue &row : staff)
    EXPECT_EQ(row[u"user_group_id"][u"id"].toString(), u"1002");
}

// Rows that lack a member some servers leave out, on chosen rows only; the others stay whole.
TEST_F(Shapes, ChosenRowsLeaveOutAMember) {
  const auto control = [&](const QString &query, const QByteArray &method = "POST") {
    return send(sim.apiUrl().chopped(4) + QStringLiteral("sim/omit") + query, method).status;
  };
  const auto devices = [&] {
    return object(api(QStringLiteral("devices")).body)[u"DeviceCollection"].toObject();
  };
  const auto typeNamed = [](const QJsonObject &collection) {
    QStringList named;
    for (const QJsonValue &row : collection[u"rows"].toArray())
      if (row[u"device_type_id"].toObject().contains(u"name"))
        named.append(row[u"id"].toString());
    return named;
  };
  const QStringList all = sim.deviceIds();
  sim.omitDeviceTypeName({all[1]});
  EXPECT_EQ(control(QStringLiteral("?member=device_type_id.name&devices=") + all[3]), 200);
  EXPECT_EQ(typeNamed(devices()), (QStringList{all[0], all[2], all[4], all[5]}));
  EXPECT_FALSE(object(api(QStringLiteral("devices/") + all[1] + QStringLiteral("/config"))
                          .body)[u"Device"][u"device_type_id"]
                   .toObject()
                   .contains(u"name"));
  EXPECT_TRUE(devices().contains(u"total"));
  EXPECT_EQ(control(QStringLiteral("?member=total")), 200);
  EXPECT_FALSE(devices().contains(u"total"));
  EXPECT_EQ(devices()[u"rows"].toArray().size(), all.size());

  // Event rows of a user, or at a device, without their "id".
  const auto withoutId = [&] {
    const Reply found = api(QStringLiteral("events/search"), "POST", R"({"Query": {"limit": 0}})");
    int missing = 0, rows = 0;
    for (const QJsonValue &row : object(found.body)[u"EventCollection"][u"rows"].toArray()) {
      ++rows;
      missing += row.toObject().contains(u"id") ? 0 : 1;
    }
    return std::pair{missing, rows};
  };
  EXPECT_EQ(withoutId(), std::pair(0, 24));
  sim.omitEventId({QStringLiteral("2")});
  const int ofUser2 = withoutId().first;
  EXPECT_GT(ofUser2, 0);
  EXPECT_LT(ofUser2, 24);
  EXPECT_EQ(control(QStringLiteral("?member=id&devices=") + all[0]), 200);
  EXPECT_GT(withoutId().first, ofUser2);

  EXPECT_EQ(control(QStringLiteral("?member=id")), 400); // no rows chosen
  EXPECT_EQ(control(QStringLiteral("?member=name&devices=1")), 400);
  EXPECT_EQ(control({}, "DELETE"), 200);
  EXPECT_EQ(withoutId(), std::pair(0, 24));
  EXPECT_EQ(typeNamed(devices()), all);
  EXPECT_TRUE(devices().contains(u"total"));
}

// The replies without a recorded counterpart still send every scalar as text.
TEST_F(Shapes, EveryOtherReplySendsTextScalars) {
  const struct {
    QByteArray method;
    QString path;
    QByteArray body;
  } requests[] = {
      {"GET", QStringLiteral("users?limit=0&offset=0&group_id=1&order_by=name:false"), {}},
      {"GET", QStringLiteral("devices/541530006/config"), {}},
      {"GET", QStringLiteral("setting/custom_fields"), {}},
      {"GET", QStringLiteral("user_groups"), {}},
      {"GET", QStringLiteral("cards?offset=0&limit=10"), {}},
      {"GET", QStringLiteral("cards/wiegand_formats"), {}},
      {"POST", QStringLiteral("v2/doors/search"),
       R"({"limit": 1000,"search_text": "","door_group_id": "1","order_by": "name:false"})"},
      {"POST", QStringLiteral("events/export"),
       R"({"Query": {"limit": 10, "conditions": [], "columns": ["datetime"], "headers": ["Date"]}})"},
      {"POST", QStringLiteral("users"), R"({"User": {"user_id": "77", "name": "New One"}})"},
      {"POST", QStringLiteral("user_groups"), R"({"UserGroup": {"parent_id": {"id": 1}, "name": "New"}})"},
      {"POST", QStringLiteral("logout"), {}},
  };
  for (const auto &r : requests) {
    SCOPED_TRACE(r.method.toStdString() + " " + r.path.toStdString());
    const Reply reply = api(r.path, r.method, r.body);
    ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
    QStringList numbers, dates;
    checkScalars(object(reply.body), QString(), numbers, dates);
    EXPECT_TRUE(numbers.isEmpty()) << numbers.join(u'\n').toStdString();
    EXPECT_TRUE(dates.isEmpty()) << dates.join(u'\n').toStdString();
  }
}

TEST_F(Shapes, SessionErrorIsCode10) {
  const Reply refused =
      send(sim.apiUrl() + QStringLiteral("users/2"), "GET", {}, session(QStringLiteral("x")));
  expectShape("session_error", refused, false, kOptional);
  const QJsonObject response = object(refused.body)[u"Response"].toObject();
  EXPECT_EQ(response[u"code"].toString(), u"10");
  EXPECT_EQ(response[u"message"].toString(), u"Login required.");
  // A body the server cannot read is another code.
  const Reply bad = api(QStringLiteral("devices/541530001"), "PUT", "not json");
  EXPECT_EQ(bad.status, 400);
  EXPECT_NE(object(bad.body)[u"Response"][u"code"].toString(), u"10");
}

TEST_F(Shapes, WebSocketEventsAreComplete) {
  FeedClient client;
  ASSERT_TRUE(client.open(sim, sim.wsUrl())) << client.errorText.toStdString();
  client.socket().sendTextMessage(QStringLiteral("bs-session-id=") + id);
  ASSERT_TRUE(sim.waitFor([&] { return !sim.webSocketTextsReceived().isEmpty(); }, 5000));
  ASSERT_EQ(api(QStringLiteral("events/start"), "POST", "{}").status, 200);
  sim.pushEvent(sim.punchEventFor(QStringLiteral("2"), QStringLiteral("541530001"), 4867));
  sim.pushEvent(sim.punchEventFor({}, QStringLiteral("541530001"), 21504));
  ASSERT_TRUE(sim.waitFor([&] { return client.messages.size() == 2; }, 5000));

  Reply person{200, client.messages[0].toUtf8(), {}, {}};
  expectShape("websocket_event", person, false, kOptional);
  const QJsonObject event = object(person.body)[u"Event"].toObject();
  EXPECT_EQ(event[u"event_type_id"][u"name"].toString(), u"Identify success (face)");
  EXPECT_EQ(event[u"user_id"][u"photo_exists"].toString(), u"true");
  EXPECT_EQ(event[u"user_group_id"][u"name"].toString(), u"Staff");

  // Without a person the type's name and description are there to be shown.
  const QJsonObject door = object(client.messages[1].toUtf8())[u"Event"].toObject();
  EXPECT_FALSE(door.contains(u"user_id"));
  EXPECT_EQ(door[u"event_type_id"][u"name"].toString(), u"Door forced open");
  EXPECT_EQ(door[u"event_type_id"][u"description"].toString(), u"Opened without a grant");
  EXPECT_EQ(door[u"event_type_id"][u"alertable"].toString(), u"true");

  // The ready-made event of the public helper is complete too, for codes the catalogue lacks.
  const QJsonObject unknown =
      object(punchEvent(QStringLiteral("9"), QStringLiteral("1"), 12345))[u"Event"].toObject();
  for (const char *member :
       {"code", "name", "description", "enable_alert", "alertable", "alert_name", "alert_message"})
    EXPECT_TRUE(unknown[u"event_type_id"].toObject().contains(QLatin1String(member))) << member;
  for (const char *member : {"user_id", "name", "photo_exists"})
    EXPECT_TRUE(unknown[u"user_id"].toObject().contains(QLatin1String(member))) << member;
  EXPECT_TRUE(unknown.contains(u"parameter"));
  EXPECT_TRUE(unknown.contains(u"image_id"));
}

} // namespace
