#include "RecordTestSupport.h"
#include "bs2records/BS2_API_CustomTypes.h"

using namespace Qt::StringLiterals;

namespace {

TEST(EventType, LoadSetsOnlyWhatTheObjectCarries) {
  TEventType t;
  t.Load(jsonOf(R"({"code":4865,"name":"VERIFY_SUCCESS","alterable":true,"extra":"x"})"));
  EXPECT_EQ(t.Code, 4865);
  EXPECT_EQ(t.Name, u"VERIFY_SUCCESS"_s);
  EXPECT_TRUE(t.Alterable);
  EXPECT_TRUE(t.Description.isEmpty());
  EXPECT_FALSE(t.EnableAlert);
  EXPECT_TRUE(t.MessageKey.isEmpty());
}

TEST(EventType, BooleanTextsAndRepeatedMembers) {
  TEventType t;
  t.Load(jsonOf(R"({"code":"1","code":"2","description":"d","alterable":"TRUE","enable_alert":"0",
                    "enable_alert":"2.5"})"));
  EXPECT_EQ(t.Code, 2);
  EXPECT_EQ(t.Description, u"d"_s);
  EXPECT_TRUE(t.Alterable);
  EXPECT_TRUE(t.EnableAlert);
}

// The server spells the member "alertable"; the older spelling still loads, and whichever of the
// two comes later in the object wins.
TEST(EventType, AlertableAndAlterableBothSetAlterable) {
  struct Case {
    const char *json;
    bool alterable;
  } cases[] = {
      {R"({"code":"4865","alertable":"true"})", true},
      {R"({"code":"4865","alertable":"false"})", false},
      {R"({"code":"4865","alertable":1})", true},
      {R"({"code":"4865","alterable":"true"})", true},
      {R"({"code":"4865","alterable":"true","alertable":"false"})", false},
      {R"({"code":"4865","alertable":"false","alterable":"true"})", true},
  };
  for (const Case &c : cases) {
    TEventType t;
    t.Load(jsonOf(c.json));
    EXPECT_EQ(t.Alterable, c.alterable) << c.json;
    EXPECT_FALSE(t.EnableAlert) << c.json;
  }
  TEventType t;
  EXPECT_EQ(errorOf([&] { t.Load(jsonOf(R"({"alertable":"sometimes"})")); }),
            u"'sometimes' is not a valid boolean value"_s);
}

TEST(EventType, ConversionErrorsKeepEarlierMembers) {
  struct Case {
    const char *json;
    QString message;
  } cases[] = {
      {R"({"name":"N","code":"48x","description":"late"})", u"'48x' is not a valid integer value"_s},
      {R"({"name":"N","alterable":"yes","description":"late"})", u"'yes' is not a valid boolean value"_s},
      {R"({"name":"N","enable_alert":null,"description":"late"})", u"'null' is not a valid boolean value"_s},
  };
  for (const Case &c : cases) {
    TEventType t;
    EXPECT_EQ(errorOf([&] { t.Load(jsonOf(c.json)); }), c.message) << c.json;
    EXPECT_EQ(t.Name, u"N"_s);
    EXPECT_TRUE(t.Description.isEmpty());
  }
}

} // namespace
