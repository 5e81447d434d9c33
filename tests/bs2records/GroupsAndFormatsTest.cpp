#include "RecordTestSupport.h"
#include "bs2records/BS2_API2_CustomTypes.h"

using namespace Qt::StringLiterals;

namespace {

TEST(UserGroup, ParentRule) {
  struct Case {
    const char *json;
    QString parentId, parentName;
    int depth;
  } cases[] = {
      {R"({"id":5,"name":"Top","depth":0})", u"5"_s, QString(), 0},
      {R"({"id":"7","name":"Sub","depth":2,"parent_id":{"id":3,"name":"Mid"}})", u"3"_s, u"Mid"_s, 2},
      // Without "depth" the parent is not read at all.
      {R"({"id":"7","name":"Sub","parent_id":{"id":3,"name":"Mid"}})", QString(), QString(), 0},
  };
  for (const Case &c : cases) {
    T2UserGroup g;
    g.Load(jsonOf(c.json));
    EXPECT_EQ(g.ParentId, c.parentId) << c.json;
    EXPECT_EQ(g.ParentName, c.parentName) << c.json;
    EXPECT_EQ(g.Depth, c.depth) << c.json;
  }
}

TEST(UserGroup, AbsentMembersLeaveFieldsAlone) {
  T2UserGroup g;
  g.Load(jsonOf(R"({"id":"7","name":"Sub","depth":2,"parent_id":{"id":3,"name":"Mid"}})"));
  g.Load(jsonOf(R"({"depth":1})"));
  EXPECT_EQ(g.Id, u"7"_s);
  EXPECT_EQ(g.Name, u"Sub"_s);
  EXPECT_EQ(g.Depth, 1);
  EXPECT_EQ(g.ParentId, u"7"_s); // a top group again: its own id
  EXPECT_EQ(g.ParentName, u"Mid"_s);
}

TEST(UserGroup, Failures) {
  struct Case {
    const char *json;
    QString message;
    int depth;
    QString parentId;
  } cases[] = {
      {R"({"id":"1","name":"G","depth":null})", u"'null' is not a valid integer value"_s, 0, QString()},
      {R"({"id":"1","name":"G","depth":"deep"})", u"'deep' is not a valid integer value"_s, 0, QString()},
      {R"({"id":"1","name":"G","depth":3,"parent_id":{"id":"2"}})",
       u"Required member \"parent_id.name\" is missing"_s, 3, u"2"_s},
  };
  for (const Case &c : cases) {
    T2UserGroup g;
    EXPECT_EQ(errorOf([&] { g.Load(jsonOf(c.json)); }), c.message) << c.json;
    EXPECT_EQ(g.Id, u"1"_s);
    EXPECT_EQ(g.Name, u"G"_s);
    EXPECT_EQ(g.Depth, c.depth);
    EXPECT_EQ(g.ParentId, c.parentId);
  }
}

template <typename List>
void fill(List &list, std::initializer_list<std::pair<const char *, const char *>> groups) {
  for (auto [id, name] : groups) {
    list.userGroup.emplace_back();
    list.userGroup.back().Id = QString::fromUtf8(id);
    list.userGroup.back().Name = QString::fromUtf8(name);
  }
}

template <typename List> void checkFindId() {
  List list;
  EXPECT_EQ(list.FindId(u"Staff"_s), QString());
  fill(list, {{"1", "All Users"}, {"2", "Staff"}, {"3", "Staff"}});
  EXPECT_EQ(list.FindId(u"Staff"_s), u"2"_s);
  EXPECT_EQ(list.FindId(u"staff"_s), QString());
  EXPECT_EQ(list.FindId(u"All Users"_s), u"1"_s);
  EXPECT_EQ(list.FindId(u"Nobody"_s), QString());
}

TEST(UserGroups, FindIdIsExactAndFirst) {
  checkFindId<TUserGroups>();
  checkFindId<T2UserGroups>();
}

TEST(WiegandFormat, LoadTakesPresentMembers) {
  TWiegandFormat f;
  f.Description = u"previous"_s;
  f.Load(jsonOf(R"({"id":"1","name":"26 bit SIA Standard-H10301","length":26})"));
  EXPECT_EQ(f.Id, u"1"_s);
  EXPECT_EQ(f.Name, u"26 bit SIA Standard-H10301"_s);
  EXPECT_EQ(f.Description, u"previous"_s);
  EXPECT_EQ(f.Length, 26);
  f.Load(jsonOf(R"({"description":"HID"})"));
  EXPECT_EQ(f.Description, u"HID"_s);
  EXPECT_EQ(f.Length, 26);
}

TEST(WiegandFormat, BadLengthFailsKeepingEarlierMembers) {
  TWiegandFormat f;
  EXPECT_EQ(errorOf([&] { f.Load(jsonOf(R"({"id":"4","name":"W","description":"d","length":"26 bits"})")); }),
            u"'26 bits' is not a valid integer value"_s);
  EXPECT_EQ(f.Id, u"4"_s);
  EXPECT_EQ(f.Description, u"d"_s);
  EXPECT_EQ(f.Length, 0);
}

} // namespace
