// User administration against the simulator: exact bodies, paths and queries, reply walks, the
// composed messages and the refusals of ids that would change a body.
#include "SimFixture.h"

#include "bs2records/ValueRules.h"

#include <QTimeZone>

#include <array>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

const QString kCrLf = u"\r\n"_s;

QDateTime utc(int y, int m, int d, int h = 0, int min = 0, int s = 0) {
  return QDateTime(QDate(y, m, d), QTime(h, min, s), Qt::UTC);
}

// A user as a caller would fill it for creation.
TUser newUser(const QString &id) {
  TUser usr;
  usr.UserId = id;
  usr.SetName(u"J. O'Brien"_s);
  usr.Email = u"jo+news@example.com"_s;
  usr.PhoneNumber = u"+34 (600) 000-030"_s;
  usr.UserGroup.Id = u"1002"_s;
  usr.StartDatetime = utc(2021, 3, 4, 5, 6, 7);
  usr.ExpiryDatetime = utc(2035, 1, 1);
  usr.UserTitle = u"Engineer"_s;
  usr.Department = u"R\"D"_s;
  return usr;
}

} // namespace

class UserAdmin : public SimTest {
protected:
  void SetUp() override {
    SimTest::SetUp();
    login();
  }
  TResponse response;
};

TEST(UserFilters, EachFilterChangesOnlyItsCharacters) {
  const struct {
    QString (*filter)(const QString &);
    QString in, out;
  } cases[] = {
      {&TDM_BS2API::FieldName_AllowedCharacters, u"J. O'Brien"_s, u"J  O Brien"_s},
      {&TDM_BS2API::FieldName_AllowedCharacters, u".'\"|\\/*?:\t"_s, QString(10, u' ')},
      {&TDM_BS2API::FieldName_AllowedCharacters, u"N\u00faria Ferrer-Puig @home"_s,
       u"N\u00faria Ferrer-Puig @home"_s},
      {&TDM_BS2API::FieldPhone_AllowedCharacters, u"+34 (600) 000-020"_s, u"+34600000020"_s},
      {&TDM_BS2API::FieldPhone_AllowedCharacters, u"call me"_s, QString()},
      {&TDM_BS2API::FieldEMail_AllowedCharacters, u"jo+news@mail.example.com"_s,
       u"jonews@mail.example.com"_s},
      {&TDM_BS2API::FieldEMail_AllowedCharacters, u"+'\"|\\/*?:\ta-b c@\u00e9.x"_s, u"a-b c@\u00e9.x"_s},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.filter(c.in), c.out) << c.in.toStdString();
}

// --- Searches and lists ---

TEST_F(UserAdmin, SearchSendsTheFixedBodyAndAppendsTheRows) {
  TUsers users;
  users.user.emplace_back();
  users.user.back().UserId = u"old"_s;
  api.getUsersList(response, users, u"puig"_s);
  EXPECT_TRUE(response.ok);
  ASSERT_EQ(users.user.size(), 2u);
  EXPECT_EQ(users.user[0].UserId, u"old"_s);
  EXPECT_EQ(users.user[1].Name(), u"Anna Puig"_s);
  EXPECT_TRUE(users.user[1].Photo.isEmpty());
  EXPECT_EQ(last().path, u"/api/v2/users/search"_s);
  EXPECT_EQ(last().method, "POST");
  EXPECT_EQ(lastBody(),
            uR"({"limit": 0,"search_text": "puig","user_group_id": "1","order_by": "name:false"})"_s);

  api.getUsers(response, u"say \"hi\"\\"_s);
  EXPECT_EQ(lastBody(),
            uR"({"limit": 0,"search_text": "say \"hi\"\\","user_group_id": "1","order_by": "name:false"})"_s);
}

struct SearchReply {
  const char *name;
  int status;
  QByteArray body;
  std::size_t usersAfter; // the list starts empty
  QString raised;
  bool emptyReturned;
};

class UserSearchReplies : public UserAdmin, public testing::WithParamInterface<SearchReply> {};

TEST_P(UserSearchReplies, AddWhatTheWalkFinds) {
  const SearchReply c = GetParam();
  TUsers users;
  sim.failNext(c.status, c.body);
  std::optional<json::Value> reply;
  EXPECT_EQ(raised([&] { reply = api.getUsersList(response, users, u"x"_s); }), c.raised);
  EXPECT_EQ(users.user.size(), c.usersAfter);
  if (reply) {
    EXPECT_EQ(reply->size() == 0, c.emptyReturned);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Replies, UserSearchReplies,
    testing::Values(
        SearchReply{"Refused",
                    401,
                    R"({"UserCollection": {"rows": [{"user_id": "1"}]}, "Response": {"code": "1003"}})",
                    0,
                    {},
                    true},
        SearchReply{"RowsAnObject",
                    200,
                    R"({"UserCollection": {"rows": {"user_id": "1"}}, "Response": {"code": "0"}})",
                    0,
                    {},
                    false},
        SearchReply{
            "TwoCollections",
            200,
            R"({"UserCollection": {"rows": [{"user_id": "1"}]}, "UserCollection": {"rows": [{"user_id": "2"}]},
                        "Response": {"code": "0"}})",
            2,
            {},
            false},
        SearchReply{"PartialLoadStays", 200,
                    R"({"Response": {"code": "0"}, "UserCollection": {"rows": [{"user_id": "1"},
                        {"user_id": "2", "card_count": null}, {"user_id": "3"}]}})",
                    2, u"'null' is not a valid integer value"_s, false}),
    [](const testing::TestParamInfo<SearchReply> &info) { return std::string(info.param.name); });

TEST_F(UserAdmin, GroupListQueriesTheGroupWithAnOptionalOrder) {
  TUsers users;
  api.getUsersList(response, users, 1002, QString());
  EXPECT_TRUE(response.ok);
  EXPECT_EQ(last().path, u"/api/users"_s);
  EXPECT_EQ(last().query, u"limit=0&group_id=1002"_s);
  ASSERT_EQ(users.user.size(), 3u);
  for (const TUser &u : users.user)
    EXPECT_EQ(u.UserGroup.Id, u"1002"_s);

  api.getUsers(response, 1002, u"name:true"_s);
  EXPECT_EQ(last().query, u"limit=0&group_id=1002&order_by=name:true"_s);
  // An order that tries to add a parameter stays one value.
  api.getUsers(response, 1002, u"name:true&group_id=1"_s);
  EXPECT_EQ(last().query, u"limit=0&group_id=1002&order_by=name:true%26group_id%3D1"_s);
}

TEST_F(UserAdmin, GroupListReadsTheTotalAndPrefixesItsErrors) {
  TUsers users;
  sim.failNext(
      200, R"({"UserCollection": {"total": "0", "rows": [{"user_id": "1"}]}, "Response": {"code": "0"}})");
  const json::Value reply = api.getUsersList(response, users, 1, QString());
  EXPECT_TRUE(users.user.empty());
  EXPECT_TRUE(reply.has("UserCollection"));

  sim.failNext(
      401, R"({"UserCollection": {"total": "1", "rows": [{"user_id": "1"}]}, "Response": {"code": "1003"}})");
  EXPECT_EQ(api.getUsersList(response, users, 1, QString()).size(), 0);
  EXPECT_TRUE(users.user.empty());

  sim.failNext(200, R"({"UserCollection": {"total": "many"}, "Response": {"code": "0"}})");
  EXPECT_EQ(raised([&] { api.getUsersList(response, users, 1, QString()); }),
            u"1'many' is not a valid integer value"_s);
  sim.failNext(500);
  EXPECT_EQ(raised([&] { api.getUsersList(response, users, 1, QString()); }), u"1HTTPProtocolError:500"_s);
}

TEST_F(UserAdmin, ParamsListSendsTheQueryAsGiven) {
  TUsers users;
  api.getUsersParamsList(response, users, u"limit=2&offset=1&order_by=user_id:false"_s);
  EXPECT_EQ(last().query, u"limit=2&offset=1&order_by=user_id:false"_s);
  ASSERT_EQ(users.user.size(), 2u);
  EXPECT_EQ(users.user[0].UserId, u"2"_s);
  EXPECT_EQ(users.user[1].UserId, u"3"_s);

  sim.failNext(200, R"({"Response": {"code": "0"}})");
  api.getUsersParamsList(response, users, u"limit=0"_s);
  EXPECT_EQ(users.user.size(), 2u);
}

TEST_F(UserAdmin, ParamsListErrorsNameTheRequestAndTheReply) {
  TUsers users;
  const QByteArray body = R"({"UserCollection": {"total": "1"}, "Response": {"code": "0"}})";
  sim.failNext(200, body);
  EXPECT_EQ(raised([&] { api.getUsersParamsList(response, users, u"limit=0"_s); }),
            api.url + u"users?limit=0"_s + kCrLf + json::Value::parse(QByteArrayView(body)).toCompact() +
                kCrLf + u"Required member \"UserCollection.rows\" is missing"_s);
  sim.failNext(500);
  EXPECT_EQ(raised([&] { api.getUsersParamsList(response, users, u"limit=0"_s); }),
            api.url + u"users?limit=0"_s + kCrLf + kCrLf + u"HTTPProtocolError:500"_s);
}

// --- Custom user fields ---

TEST_F(UserAdmin, CustomFieldNamesMatchWithoutAsciiCase) {
  QString id = u"unchanged"_s;
  EXPECT_TRUE(api.assignedCustomUserField(u"bAdGe"_s, id));
  EXPECT_EQ(id, u"1"_s);
  EXPECT_TRUE(api.assignedCustomUserField(u"SHIFT"_s, id));
  EXPECT_EQ(id, u"3"_s);
  id = u"unchanged"_s;
  EXPECT_FALSE(api.assignedCustomUserField(u"Badg"_s, id));
  EXPECT_EQ(id, u"unchanged"_s);
  EXPECT_EQ(last().path, u"/api/setting/custom_fields"_s);
  EXPECT_EQ(last().header("bs-session-id"), api.bs_session_id.toUtf8());

  // Only a to z change case: an accented capital is another letter.
  const QByteArray accented =
      R"({"CustomFieldCollection": {"total": "1", "rows": [{"id": "7", "name": "\u00c8lia"}]}})";
  sim.failNext(200, accented, 2);
  EXPECT_TRUE(api.assignedCustomUserField(u"\u00c8LIA"_s, id));
  EXPECT_FALSE(api.assignedCustomUserField(u"\u00e8lia"_s, id));
}

TEST_F(UserAdmin, CustomFieldNamesJoinedBySemicolons) {
  EXPECT_EQ(api.getCustomUserFields_name_csv(), u"Badge;Plate;Shift"_s);
  sim.failNext(200, R"({"CustomFieldCollection": {"total": "0", "rows": [{"id": "1", "name": "A"}]}})");
  EXPECT_EQ(api.getCustomUserFields_name_csv(), QString());
  sim.failNext(200, R"({"CustomFieldCollection": {"total": "4", "rows": [{"name": ""}, {"name": "A"},
                        {"name": ""}, {"name": "B"}]}})");
  EXPECT_EQ(api.getCustomUserFields_name_csv(), u"A;;B"_s);
}

TEST_F(UserAdmin, CustomFieldErrorsCarryTheirPrefixes) {
  const QByteArray refusal = R"({"Response": {"code": "10", "message": "Login required."}})";
  const QString missing = u"Required member \"CustomFieldCollection.total\" is missing"_s;
  QString id;
  sim.failNext(401, refusal, 2);
  EXPECT_EQ(raised([&] { api.assignedCustomUserField(u"Badge"_s, id); }),
            u"ERROR assginedCUF: Biostar2 - /api/setting/custom_fields -> "_s + missing);
  EXPECT_EQ(raised([&] { api.getCustomUserFields_name_csv(); }),
            u"ERROR getCUF: Biostar2 - /api/setting/custom_fields -> "_s + missing);
}

// --- Creation ---

TEST_F(UserAdmin, AddUserSendsTheExactBodyAndKeepsTheCleanedValues) {
  TUser usr = newUser(u"30"_s);
  api.addUser(response, usr, false);
  EXPECT_TRUE(response.ok) << response.message.toStdString();
  EXPECT_EQ(last().path, u"/api/users"_s);
  EXPECT_EQ(last().method, "POST");
  const QString expected =
      uR"({"User": {"user_id":"30","name":"J  O Brien","email":"jonews@example.com","phone":"+34600000030",)"_s
      uR"("user_group_id":{"id":1002},"disabled":"false","start_datetime":"2021-03-04T05:06:07.000Z",)"_s
      uR"("expiry_datetime":"2035-01-01T00:00:00.000Z","user_title":"Engineer","department":"R\"D"}})"_s;
  EXPECT_EQ(lastBody(), expected);
  EXPECT_EQ(usr.Name(), u"J  O Brien"_s);
  EXPECT_EQ(usr.PhoneNumber, u"+34600000030"_s);
  EXPECT_EQ(usr.Email, u"jonews@example.com"_s);
  EXPECT_TRUE(response.endpoint.isEmpty());

  TUser created;
  api.getUser(response, created, u"30"_s);
  EXPECT_EQ(created.Name(), u"J  O Brien"_s);
  EXPECT_EQ(created.UserGroup.Name, u"Staff"_s);
  EXPECT_EQ(created.ExpiryDatetime, utc(2035, 1, 1));
}

TEST_F(UserAdmin, AddUserBodyPieces) {
  const struct {
    const char *name;
    std::function<void(TUser &)> change;
    QString contains;
    QString lacks;
  } cases[] = {
      {"zero dates move to 2001",
       [](TUser &u) { u.StartDatetime = u.ExpiryDatetime = bs2::zeroDateTime(); },
       uR"("start_datetime":"2001-01-01T00:00:00.000Z","expiry_datetime":"2001-01-01T23:59:00.000Z")"_s,
       {}},
      {"a date in 2000 moves too",
       [](TUser &u) { u.StartDatetime = utc(2000, 12, 31, 23, 59, 59); },
       uR"("start_datetime":"2001-01-01T00:00:00.000Z")"_s,
       {}},
      {"an offset date goes out in UTC",
       [](TUser &u) { u.StartDatetime = QDateTime(QDate(2021, 3, 4), QTime(7, 6, 7), QTimeZone(7200)); },
       uR"("start_datetime":"2021-03-04T05:06:07.000Z")"_s,
       {}},
      {"blank e-mail left out", [](TUser &u) { u.Email = u" \t "_s; }, uR"("name":"J  O Brien","phone":)"_s,
       u"\"email\""_s},
      {"leading blank of an e-mail kept",
       [](TUser &u) { u.Email = u" a@b.example"_s; },
       uR"("email":" a@b.example")"_s,
       {}},
      {"no cards, no member", [](TUser &) {}, uR"("department":"R\"D"}})"_s, u"cards"_s},
      {"two cards",
       [](TUser &u) {
         u.Cards.resize(2);
         u.Cards[0].Id = u"11"_s;
         u.Cards[1].Id = u"12"_s;
       },
       uR"("department":"R\"D","cards":[{"id":"11"},{"id":"12"}]}})"_s,
       {}},
      {"group id written in plain decimal",
       [](TUser &u) { u.UserGroup.Id = u"+01003"_s; },
       uR"("user_group_id":{"id":1003})"_s,
       {}},
  };
  sim.replaceCards(20);
  int n = 40;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TUser usr = newUser(QString::number(++n));
    c.change(usr);
    api.addUser(response, usr, false);
    EXPECT_TRUE(response.ok) << response.message.toStdString();
    EXPECT_TRUE(lastBody().contains(c.contains)) << lastBody().toStdString();
    if (!c.lacks.isEmpty()) {
      EXPECT_FALSE(lastBody().contains(c.lacks));
    }
    EXPECT_NO_THROW(json::Value::parse(lastBody()));
  }
  TUser withCards;
  api.getUser(response, withCards, u"47"_s);
  ASSERT_EQ(withCards.Cards.size(), 2u);
  EXPECT_EQ(withCards.Cards[1].CardId, u"12"_s);
}

TEST_F(UserAdmin, AddUserDescribesTheRequestOnlyWhenAsked) {
  TUser usr = newUser(u"31"_s);
  response.endpoint = u"before"_s;
  api.addUser(response, usr, false);
  EXPECT_EQ(response.endpoint, u"before"_s);
  usr.UserId = u"32"_s;
  api.addUser(response, usr, true);
  EXPECT_EQ(response.endpoint, u"POST "_s + api.url + u"users"_s + kCrLf + lastBody());
}

TEST_F(UserAdmin, AddUserErrorsCarryTheBodyBuiltSoFar) {
  TUser usr = newUser(u"33"_s);
  sim.failNext(500);
  const QString message = raised([&] { api.addUser(response, usr, false); });
  EXPECT_EQ(message, lastBody() + kCrLf + u"HTTPProtocolError:500"_s);

  // A refusal by the server is no error.
  usr.UserId = u"2"_s;
  EXPECT_EQ(raised([&] { api.addUser(response, usr, false); }), QString());
  EXPECT_FALSE(response.ok);
  EXPECT_EQ(response.code, u"201"_s);
}

TEST_F(UserAdmin, GroupIdsThatAreNoDecimalIntegersAreRefusedBeforeSending) {
  for (const QString &bad :
       {u"1}, \"user_id\": \"1\", \"x\": {\"id\": 1"_s, QString(), u"12a"_s, u"1.5"_s, u" 7"_s}) {
    SCOPED_TRACE(bad.toStdString());
    sim.clearRequests();
    TUser usr = newUser(u"34"_s);
    usr.UserGroup.Id = bad;
    const QString added = raised([&] { api.addUser(response, usr, false); });
    EXPECT_TRUE(added.endsWith(kCrLf + u"The user group id must be a decimal integer: '"_s + bad + u"'"_s))
        << added.toStdString();
    EXPECT_TRUE(added.startsWith(uR"({"User": {"user_id":"34",)"_s));
    const QString changed = raised(
        [&] { api.putUser(response, usr, false, false, false, true, false, false, false, false, false); });
    EXPECT_EQ(changed, u"The user group id must be a decimal integer: '"_s + bad +
                           uR"('[{"User": {"user_group_id":{"id":])"_s);
    EXPECT_TRUE(sim.requests().isEmpty());
  }
}

// --- Removal and changes ---

TEST_F(UserAdmin, DelUserSendsTheIdAsOneQueryValue) {
  api.delUser(response, u"3"_s);
  EXPECT_TRUE(response.ok);
  EXPECT_EQ(last().method, "DELETE");
  EXPECT_EQ(last().path, u"/api/users"_s);
  EXPECT_EQ(last().query, u"id=3"_s);
  TUser gone;
  EXPECT_EQ(raised([&] { api.getUser(response, gone, u"3"_s); }), u"HTTPProtocolError:404"_s);

  EXPECT_EQ(raised([&] { api.delUser(response, u"4&id=5"_s); }), u"HTTPProtocolError:404"_s);
  EXPECT_EQ(last().query, u"id=4%26id%3D5"_s);
  EXPECT_NO_THROW(api.getUser(response, gone, u"4"_s));
}

TEST_F(UserAdmin, PutUserSendsTheFlaggedMembersInOrder) {
  TUser usr = newUser(u"20"_s);
  usr.UserGroup.Id = u"1003"_s;
  usr.Disabled = u"true"_s;
  const struct {
    const char *name;
    std::array<bool, 9> flags;
    QString body;
  } cases[] = {
      {"none", {}, uR"({"User": {}})"_s},
      {"group only", {false, false, false, true}, uR"({"User": {"user_group_id":{"id":1003}}})"_s},
      {"name and department",
       {true, false, false, false, false, false, false, false, true},
       uR"({"User": {"name":"J  O Brien","department":"R\"D"}})"_s},
      {"all",
       {true, true, true, true, true, true, true, true, true},
       uR"({"User": {"name":"J  O Brien","email":"jonews@example.com","phone":"+34600000030",)"_s
       uR"("user_group_id":{"id":1003},"disabled":"true","start_datetime":"2021-03-04T05:06:07.000Z",)"_s
       uR"("expiry_datetime":"2030-12-31T23:59:00.000Z","user_title":"Engineer","department":"R\"D"}})"_s},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const auto &f = c.flags;
    api.putUser(response, usr, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8]);
    EXPECT_TRUE(response.ok) << response.message.toStdString();
    EXPECT_EQ(last().method, "PUT");
    EXPECT_EQ(last().path, u"/api/users/20"_s);
    EXPECT_EQ(lastBody(), c.body);
  }
  // Filters and bounds are kept in the record whatever the flags.
  EXPECT_EQ(usr.Name(), u"J  O Brien"_s);
  EXPECT_EQ(usr.ExpiryDatetime, utc(2030, 12, 31, 23, 59));

  TUser changed;
  api.getUser(response, changed, u"20"_s);
  EXPECT_EQ(changed.Department, u"R\"D"_s);
  EXPECT_EQ(changed.UserGroup.Name, u"Maintenance"_s);
  EXPECT_EQ(changed.Disabled, u"true"_s);
}

TEST_F(UserAdmin, PutUserKeepsDatesWithin2001And2030) {
  const struct {
    QDateTime start, expiry;
    QDateTime sentStart, sentExpiry;
  } cases[] = {
      {bs2::zeroDateTime(), bs2::zeroDateTime(), utc(2001, 1, 1), utc(2001, 1, 1, 23, 59)},
      {utc(2040, 6, 1, 12), utc(2035, 6, 1), utc(2030, 12, 31), utc(2030, 12, 31, 23, 59)},
      {utc(2001, 1, 1), utc(2030, 12, 31, 23, 59, 59), utc(2001, 1, 1), utc(2030, 12, 31, 23, 59, 59)},
  };
  for (const auto &c : cases) {
    TUser usr = newUser(u"5"_s);
    usr.StartDatetime = c.start;
    usr.ExpiryDatetime = c.expiry;
    api.putUser(response, usr, false, false, false, false, false, true, true, false, false);
    EXPECT_EQ(lastBody(), uR"({"User": {"start_datetime":")"_s + bs2::isoUtcText(c.sentStart) +
                              uR"(","expiry_datetime":")"_s + bs2::isoUtcText(c.sentExpiry) + u"\"}}"_s);
    EXPECT_EQ(usr.StartDatetime, c.sentStart);
    EXPECT_EQ(usr.ExpiryDatetime, c.sentExpiry);
  }
}

TEST_F(UserAdmin, PutUserErrorsEndWithTheBodyInBrackets) {
  TUser usr = newUser(u"5"_s);
  sim.failNext(500);
  const QString message = raised(
      [&] { api.putUser(response, usr, false, false, false, false, false, false, false, true, false); });
  EXPECT_EQ(message, uR"(HTTPProtocolError:500[{"User": {"user_title":"Engineer"}}])"_s);
}

TEST_F(UserAdmin, PutUserOneFieldAndRawBody) {
  api.putUser(response, u"5"_s, u"user_title"_s, u"Chief \"Visitor\""_s);
  EXPECT_TRUE(response.ok);
  EXPECT_EQ(lastBody(), uR"({"User": {"user_title":"Chief \"Visitor\""}})"_s);
  const QString raw = uR"({"User": {"department": "Guests", "name": "P. Roca"}})"_s;
  api.putUser(response, u"5"_s, raw);
  EXPECT_EQ(lastBody(), raw);
  EXPECT_EQ(last().header("Content-Type"), "application/json");

  TUser changed;
  api.getUser(response, changed, u"5"_s);
  EXPECT_EQ(changed.UserTitle, u"Chief \"Visitor\""_s);
  EXPECT_EQ(changed.Name(), u"P. Roca"_s); // no filter on these forms

  sim.failNext(200, R"({"Response": {"code": "0"}})");
  api.putUser(response, u"../devices/1"_s, raw);
  EXPECT_EQ(last().path, u"/api/users/..%2Fdevices%2F1"_s);
}
