#include "RecordTestSupport.h"
#include "bs2records/BS2_API_CustomTypes.h"

using namespace Qt::StringLiterals;

namespace {

constexpr std::string_view kRequired = R"("id":"541","name":"Door 1","status":"1",)"
                                       R"("device_type_id":{"id":"10","name":"BioStation 2"})";

json::Value device(std::string_view more = {}) {
  std::string text = "{";
  text.append(kRequired);
  if (!more.empty())
    text.append(",").append(more);
  text.append("}");
  return jsonOf(text);
}

TEST(Device, RequiredMembersAndDefaults) {
  TDevice d;
  d.Load(device());
  EXPECT_EQ(d.Id, u"541"_s);
  EXPECT_EQ(d.Name, u"Door 1"_s);
  EXPECT_EQ(d.Status, 1);
  EXPECT_EQ(d.DeviceType, (TIdName{QString(), u"10"_s, u"BioStation 2"_s}));
  EXPECT_EQ(d.DeviceGroup, TIdName{});
  EXPECT_EQ(d.Version, u"{}"_s);
  EXPECT_EQ(d.Lan, u"{}"_s);
  EXPECT_TRUE(d.TnaMode.isEmpty());
  EXPECT_EQ(d.TnaFixedCode, 0);
  EXPECT_FALSE(d.TnaRequired);
  EXPECT_TRUE(d.tnaKeys.empty());
}

TEST(Device, VersionAndLanAreCompactJsonText) {
  TDevice d;
  d.Load(device(
      R"("lan":{ "ip" : "10.0.0.5", "port": 51211 },"version":"1.2.3","device_group_id":{"id":1,"name":"G"})"));
  EXPECT_EQ(d.Lan, uR"({"ip":"10.0.0.5","port":51211})"_s);
  EXPECT_EQ(d.Version, uR"("1.2.3")"_s);
  EXPECT_EQ(d.DeviceGroup, (TIdName{QString(), u"1"_s, u"G"_s}));
}

TEST(Device, TnaSettingsAndKeysInArrayOrder) {
  TDevice d;
  d.Load(device(R"("tna":{"mode":"2","fixed_code":"-1","required":"true","tna_keys":[
      {"enabled":"true","label":"In"},{"enabled":"0","label":"Out"},{"enabled":"True","label":"Break"}]})"));
  EXPECT_EQ(d.TnaMode, u"2"_s);
  EXPECT_EQ(d.TnaFixedCode, -1);
  EXPECT_TRUE(d.TnaRequired);
  ASSERT_EQ(d.tnaKeys.size(), 3u);
  const struct {
    bool enabled;
    int key;
    QString name;
  } expected[] = {{true, 1, u"In"_s}, {false, 2, u"Out"_s}, {true, 3, u"Break"_s}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(d.tnaKeys[i].Enabled, expected[i].enabled);
    EXPECT_EQ(d.tnaKeys[i].Key, expected[i].key);
    EXPECT_EQ(d.tnaKeys[i].Name, expected[i].name);
  }
}

TEST(Device, TnaRequiredIsOnlyTheExactTextTrue) {
  for (const char *text : {R"("True")", R"("1")", "1", R"("TRUE")"}) {
    TDevice d;
    d.Load(device(std::string(R"("tna":{"required":)") + text + "}"));
    EXPECT_FALSE(d.TnaRequired) << text;
  }
  TDevice d;
  d.Load(device(R"("tna":{"required":true})"));
  EXPECT_TRUE(d.TnaRequired);
}

TEST(Device, LoadingTwiceAppendsKeysTwice) {
  TDevice d;
  json::Value row = device(R"("tna":{"tna_keys":[{"enabled":1,"label":"In"}]})");
  d.Load(row);
  d.Load(row);
  ASSERT_EQ(d.tnaKeys.size(), 2u);
  EXPECT_EQ(d.tnaKeys[1].Key, 1);
}

TEST(Device, MissingOrBadRequiredMemberKeepsEarlierFields) {
  struct Case {
    const char *json;
    QString message;
    QString id, name;
  } cases[] = {
      {R"({"name":"A","status":"1","device_type_id":{"id":"1","name":"T"}})",
       u"Required member \"id\" is missing"_s, u"old"_s, u"old"_s},
      {R"({"id":"5","name":"A","status":"on","device_type_id":{"id":"1","name":"T"}})",
       u"'on' is not a valid integer value"_s, u"5"_s, u"A"_s},
      {R"({"id":"5","name":"A","status":"1"})", u"Required member \"device_type_id.id\" is missing"_s, u"5"_s,
       u"A"_s},
      {R"({"id":"5","name":"A","status":"1","device_type_id":{"id":"1"}})",
       u"Required member \"device_type_id.name\" is missing"_s, u"5"_s, u"A"_s},
  };
  for (const Case &c : cases) {
    TDevice d;
    d.Id = d.Name = u"old"_s;
    d.Lan = u"kept"_s;
    EXPECT_EQ(errorOf([&] { d.Load(jsonOf(c.json)); }), c.message) << c.json;
    EXPECT_EQ(d.Id, c.id);
    EXPECT_EQ(d.Name, c.name);
    EXPECT_EQ(d.Lan, u"kept"_s);
  }
}

// A key whose load fails stays in the list as far as it got.
TEST(Device, FailedKeyStaysPartlyFilled) {
  struct Case {
    const char *key;
    QString message;
    bool enabled;
    int number;
  } cases[] = {
      {R"({"enabled":"true"})", u"Required member \"label\" is missing"_s, true, 2},
      {R"({"label":"Out"})", u"Required member \"enabled\" is missing"_s, false, 0},
      {R"({"enabled":"maybe","label":"Out"})", u"'maybe' is not a valid boolean value"_s, false, 0},
  };
  for (const Case &c : cases) {
    TDevice d;
    std::string more = std::string(R"("tna":{"tna_keys":[{"enabled":"1","label":"In"},)") + c.key +
                       R"(,{"enabled":"1","label":"Never"}]})";
    EXPECT_EQ(errorOf([&] { d.Load(device(more)); }), c.message) << c.key;
    ASSERT_EQ(d.tnaKeys.size(), 2u);
    EXPECT_EQ(d.tnaKeys[1].Enabled, c.enabled);
    EXPECT_EQ(d.tnaKeys[1].Key, c.number);
    EXPECT_TRUE(d.tnaKeys[1].Name.isEmpty());
  }
}

TEST(Device, BadFixedCodeFails) {
  TDevice d;
  EXPECT_EQ(errorOf([&] { d.Load(device(R"("tna":{"mode":"1","fixed_code":"none"})")); }),
            u"'none' is not a valid integer value"_s);
  EXPECT_EQ(d.TnaMode, u"1"_s);
}

// The lenient reading: each member on its own, so one that does not read costs only itself.
TEST(Device, ReadableLoadReadsEverythingButWhatFails) {
  const char kRest[] = R"("device_group_id":{"id":"2","name":"G"},"lan":{"ip":"10.0.0.5"},)"
                       R"("tna":{"mode":"1","tna_keys":[{"enabled":"1","label":"In"},{"label":"Out"},)"
                       R"({"enabled":"0","label":"Break"}]}})";
  struct Case {
    const char *name;
    const char *head; // the row's first members; kRest follows
    QStringList unread;
    QString id, deviceName, typeId, typeName;
    int status;
  } cases[] = {
      {"whole",
       R"({"id":"5","name":"A","status":"1","device_type_id":{"id":"10","name":"T"},)",
       {u"Required member \"enabled\" is missing"_s},
       u"5"_s,
       u"A"_s,
       u"10"_s,
       u"T"_s,
       1},
      {"no type name",
       R"({"id":"5","name":"A","status":"1","device_type_id":{"id":"10"},)",
       {u"Required member \"device_type_id.name\" is missing"_s, u"Required member \"enabled\" is missing"_s},
       u"5"_s,
       u"A"_s,
       u"10"_s,
       {},
       1},
      {"no id, bad status",
       R"({"name":"A","status":"on","device_type_id":{"id":"10","name":"T"},)",
       {u"Required member \"id\" is missing"_s, u"'on' is not a valid integer value"_s,
        u"Required member \"enabled\" is missing"_s},
       {},
       u"A"_s,
       u"10"_s,
       u"T"_s,
       0},
      {"no type at all",
       R"({"id":"5","status":"0",)",
       {u"Required member \"name\" is missing"_s, u"Required member \"device_type_id.id\" is missing"_s,
        u"Required member \"device_type_id.name\" is missing"_s, u"Required member \"enabled\" is missing"_s},
       u"5"_s,
       {},
       {},
       {},
       0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const json::Value row = jsonOf(std::string(c.head) + kRest);
    TDevice d;
    EXPECT_EQ(d.loadReadable(row), c.unread);
    EXPECT_EQ(d.Id, c.id);
    EXPECT_EQ(d.Name, c.deviceName);
    EXPECT_EQ(d.Status, c.status);
    EXPECT_EQ(d.DeviceType.Id, c.typeId);
    EXPECT_EQ(d.DeviceType.Name, c.typeName);
    // What follows the failures is read all the same, the failed key kept as far as it got.
    EXPECT_EQ(d.DeviceGroup, (TIdName{QString(), u"2"_s, u"G"_s}));
    EXPECT_EQ(d.Lan, uR"({"ip":"10.0.0.5"})"_s);
    EXPECT_EQ(d.TnaMode, u"1"_s);
    ASSERT_EQ(d.tnaKeys.size(), 3u);
    EXPECT_EQ(d.tnaKeys[1].Key, 0);
    EXPECT_EQ(d.tnaKeys[2].Name, u"Break"_s);
    EXPECT_EQ(d.tnaKeys[2].Key, 3);

    // The strict load still ends at the first failure.
    TDevice strict;
    EXPECT_EQ(errorOf([&] { strict.Load(row); }), c.unread.first());
  }
  TDevice complete;
  EXPECT_TRUE(
      complete.loadReadable(device(R"("tna":{"tna_keys":[{"enabled":"1","label":"In"}]})")).isEmpty());
  EXPECT_EQ(complete.Id, u"541"_s);
}

} // namespace
