// User groups and cards against the simulator: the walks that take rows whatever the check says,
// group creation, card pages, the card look-up by number and card creation.
#include "SimFixture.h"

using namespace Qt::StringLiterals;

class CardsGroups : public SimTest {
protected:
  void SetUp() override {
    SimTest::SetUp();
    login();
  }
  QStringList cardQueries() const {
    QStringList queries;
    for (const bs2sim::RecordedRequest &r : requestsTo(u"/api/cards"_s))
      queries.append(r.query);
    return queries;
  }
  TResponse response;
};

// --- User groups ---

TEST_F(CardsGroups, GroupSearchAppendsIdsAndNames) {
  TUserGroups groups;
  groups.userGroup.push_back(TIdName{{}, u"old"_s, u"Old"_s});
  api.getUserGroups(response, groups);
  EXPECT_TRUE(response.ok);
  EXPECT_EQ(last().method, "POST");
  EXPECT_EQ(last().path, u"/api/v2/user_groups/search"_s);
  EXPECT_EQ(last().body, "{}");
  ASSERT_EQ(groups.userGroup.size(), 5u);
  EXPECT_EQ(groups.userGroup[0].Id, u"old"_s);
  EXPECT_EQ(groups.FindId(u"Staff"_s), u"1002"_s);

  // Rows are taken before and whatever the check.
  sim.failNext(
      400, R"({"UserGroupCollection": {"rows": [{"id": "9", "name": "Kept"}]}, "Response": {"code": "5"}})");
  api.getUserGroups(response, groups);
  EXPECT_FALSE(response.ok);
  EXPECT_EQ(groups.userGroup.back().Name, u"Kept"_s);
}

TEST_F(CardsGroups, GroupListReadsParentsAndKeepsAPartialGroup) {
  T2UserGroups groups;
  api.BS2_getUserGroups(response, groups);
  EXPECT_EQ(last().method, "GET");
  EXPECT_EQ(last().path, u"/api/user_groups"_s);
  ASSERT_EQ(groups.userGroup.size(), 4u);
  EXPECT_EQ(groups.userGroup[0].ParentId, u"1"_s); // the top group carries its own id
  EXPECT_EQ(groups.userGroup[1].ParentName, u"All Users"_s);
  EXPECT_EQ(groups.userGroup[1].Depth, 1);

  sim.failNext(200, R"({"UserGroupCollection": {"rows": [{"id": "7", "name": "Half", "depth": null},
                        {"id": "8"}]}, "Response": {"code": "0"}})");
  EXPECT_EQ(raised([&] { api.BS2_getUserGroups(response, groups); }),
            u"'null' is not a valid integer value"_s);
  ASSERT_EQ(groups.userGroup.size(), 5u);
  EXPECT_EQ(groups.userGroup.back().Name, u"Half"_s);
}

TEST_F(CardsGroups, AddGroupSendsTheParentUnquoted) {
  api.addUserGroups(response, u"Night \"shift\""_s, u"1002"_s);
  EXPECT_TRUE(response.ok) << response.message.toStdString();
  EXPECT_EQ(last().path, u"/api/user_groups"_s);
  EXPECT_EQ(last().body, R"({"UserGroup": {"parent_id":{"id":1002},"name":"Night \"shift\""}})");

  T2UserGroups groups;
  api.BS2_getUserGroups(response, groups);
  ASSERT_EQ(groups.userGroup.size(), 5u);
  EXPECT_EQ(groups.userGroup.back().Name, u"Night \"shift\""_s);
  EXPECT_EQ(groups.userGroup.back().ParentName, u"Staff"_s);
  EXPECT_EQ(groups.userGroup.back().Depth, 2);

  sim.clearRequests();
  for (const QString &bad : {u"1},\"name\":\"x\"},\"y\":{\"z\":{\"id\":1"_s, QString(), u"one"_s}) {
    EXPECT_EQ(raised([&] { api.addUserGroups(response, u"Staff"_s, bad); }),
              u"The parent group id must be a decimal integer: '"_s + bad + u"'"_s);
  }
  EXPECT_TRUE(sim.requests().isEmpty());
}

// --- Cards ---

TEST_F(CardsGroups, CardPagesCarryOffsetAndLimitAsParameters) {
  sim.replaceCards(450);
  int total = -1;
  const json::Value page = api.getCards(response, total, 400, 200);
  EXPECT_TRUE(response.ok);
  EXPECT_EQ(total, 450);
  EXPECT_EQ(page.path("CardCollection.rows")->size(), 50);
  EXPECT_EQ(last().query, u"offset=400&limit=200"_s);
  EXPECT_TRUE(last().body.isEmpty());

  sim.failNext(200, R"({"Response": {"code": "0"}})");
  api.getCards(response, total, 0, 10);
  EXPECT_EQ(total, 0);
  sim.failNext(200, R"({"CardCollection": {"total": "x"}, "Response": {"code": "0"}})");
  EXPECT_EQ(raised([&] { api.getCards(response, total, 0, 10); }), u"'x' is not a valid integer value"_s);
}

TEST_F(CardsGroups, LookUpPagesBy200UntilTheTotal) {
  const struct {
    int cards;
    QString wanted;
    QStringList queries;
    bool found;
  } cases[] = {
      {0, u"1"_s, {u"offset=0&limit=200"_s}, false},
      {400, u"none"_s, {u"offset=0&limit=200"_s, u"offset=200&limit=200"_s}, false},
      {450,
       u"none"_s,
       {u"offset=0&limit=200"_s, u"offset=200&limit=200"_s, u"offset=400&limit=200"_s},
       false},
      {450,
       u"0123"_s,
       {u"offset=0&limit=200"_s, u"offset=200&limit=200"_s, u"offset=400&limit=200"_s},
       false},
      {450, u"5"_s, {u"offset=0&limit=200"_s}, true},
      {450, u"333"_s, {u"offset=0&limit=200"_s, u"offset=200&limit=200"_s}, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(QString::number(c.cards).toStdString() + " " + c.wanted.toStdString());
    sim.replaceCards(c.cards);
    sim.clearRequests();
    TCard card;
    card.CardId = u"before"_s;
    const std::optional<json::Value> row = api.getCard(response, card, c.wanted);
    EXPECT_EQ(cardQueries(), c.queries);
    EXPECT_EQ(response.ok, c.found);
    EXPECT_EQ(row.has_value(), c.found);
    EXPECT_EQ(card.CardId, c.found ? c.wanted : u"before"_s);
    if (row) {
      EXPECT_EQ(row->member("card_id")->text(), c.wanted);
    }
  }
}

TEST_F(CardsGroups, LookUpFillsTheCardFromTheMatchingRow) {
  sim.failNext(200, R"({"CardCollection": {"total": "2", "rows": [
                          {"card_id": "77", "id": "1", "status": "9"},
                          {"card_id": "78", "id": "2", "display_card_id": "0078", "status": "2", "is_blocked": "1",
                           "is_assigned": "TRUE", "mobile_card": 0, "card_type": {"id": "1", "name": "WIEGAND"},
                           "user_id": {"user_id": "5", "name": "Pere Roca"}}]}, "Response": {"code": "0"}})");
  TCard card;
  const std::optional<json::Value> row = api.getCard(response, card, u"78"_s);
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(row->member("id")->text(), u"2"_s);
  EXPECT_EQ(card.Id, u"2"_s);
  EXPECT_EQ(card.DisplayCardId, u"0078"_s);
  EXPECT_EQ(card.Status, 2);
  EXPECT_TRUE(card.IsBlocked);
  EXPECT_TRUE(card.IsAssigned);
  EXPECT_FALSE(card.MobileCard);
  EXPECT_EQ(card.UserId, u"5"_s);
  EXPECT_EQ(card.UserName, u"Pere Roca"_s);
  EXPECT_EQ(card.TypeId, TCard_Id::CardId_CSN); // the type is not read here
  EXPECT_TRUE(card.TypeName.isEmpty());

  sim.failNext(200, R"({"CardCollection": {"total": "1", "rows": [{"card_id": "9", "is_blocked": "yes"}]},
                        "Response": {"code": "0"}})");
  EXPECT_EQ(raised([&] { api.getCard(response, card, u"9"_s); }), u"'yes' is not a valid boolean value"_s);
}

TEST_F(CardsGroups, LookUpWithARefusedPageReturnsAnEmptyObject) {
  sim.failNext(
      200, R"({"CardCollection": {"total": "450", "rows": [{"card_id": "1"}]}, "Response": {"code": "0"}})");
  sim.failNext(401, R"({"Response": {"code": "10", "message": "Login required."}})");
  TCard card;
  const std::optional<json::Value> row = api.getCard(response, card, u"2"_s);
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(row->size(), 0);
  EXPECT_FALSE(response.ok);
  EXPECT_EQ(response.message, u"Login required."_s);
  EXPECT_EQ(cardQueries().size(), 2);

  // A page without rows ends the look-up, whatever total the server claims.
  sim.clearRequests();
  sim.failNext(200, R"({"CardCollection": {"total": "2000000000", "rows": []}, "Response": {"code": "0"}})");
  EXPECT_FALSE(api.getCard(response, card, u"2"_s).has_value());
  EXPECT_EQ(cardQueries().size(), 1);

  // A "rows" that is not an array ends the walk of its collection.
  sim.failNext(200,
               R"({"CardCollection": {"total": "1", "rows": {"card_id": "2"}, "rows": [{"card_id": "2"}]},
                        "Response": {"code": "0"}})");
  EXPECT_FALSE(api.getCard(response, card, u"2"_s).has_value());
}

TEST_F(CardsGroups, PostCardSendsTheExactBodyAndReadsTheNewId) {
  QString newId = u"stale"_s;
  const QString text = api.postCard(response, newId, TCard_Id::CardId_WIEGAND, 0, u"123"_s, u"1"_s);
  EXPECT_TRUE(response.ok) << response.message.toStdString();
  EXPECT_EQ(last().path, u"/api/cards"_s);
  EXPECT_EQ(last().body,
            R"({"CardCollection": {"rows": [{"card_type": {"id":"1","type":"0"},"card_id":"123",)"
            R"("display_card_id":"123","idDel":false,"wiegand_format_id": {"id":"1"}}]}})");
  EXPECT_EQ(newId, u"4"_s);
  EXPECT_FALSE(text.contains(u'\n'));
  EXPECT_EQ(json::Value::parse(text).path("CardCollection.total")->text(), u"1"_s);

  TCard card;
  ASSERT_TRUE(api.getCard(response, card, u"123"_s).has_value());
  EXPECT_EQ(card.Id, u"4"_s);

  api.postCard(response, TCard_Id::CardId_Custom_Smart_Card, 255, u"9\"9"_s, u"x"_s);
  EXPECT_TRUE(last().body.startsWith(
      R"({"CardCollection": {"rows": [{"card_type": {"id":"8","type":"255"},"card_id":"9\"9",)"));
}

TEST_F(CardsGroups, PostCardTextFormOnRefusalsAndEmptyReplies) {
  QString newId = u"stale"_s;
  // The number is taken: the server's refusal comes back as text.
  const QString refused = api.postCard(response, newId, TCard_Id::CardId_CSN, 1, u"1001"_s, u"0"_s);
  EXPECT_FALSE(response.ok);
  EXPECT_TRUE(newId.isEmpty());
  EXPECT_EQ(json::Value::parse(refused).path("Response.code")->text(), u"202"_s);

  sim.failNext(200, R"({"CardCollection": {"total": "0", "rows": []}, "Response": {"code": "0"}})");
  api.postCard(response, newId, TCard_Id::CardId_CSN, 1, u"5"_s, u"0"_s);
  EXPECT_FALSE(response.ok);
  EXPECT_TRUE(newId.isEmpty());

  sim.failNext(200, R"({"CardCollection": {"total": "1", "rows": []}, "Response": {"code": "0"}})");
  EXPECT_FALSE(
      raised([&] { api.postCard(response, newId, TCard_Id::CardId_CSN, 1, u"5"_s, u"0"_s); }).isEmpty());
  EXPECT_TRUE(newId.isEmpty());
}
