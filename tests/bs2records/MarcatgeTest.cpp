#include "RecordTestSupport.h"
#include "bs2records/BS2_API_CustomTypes.h"

using namespace Qt::StringLiterals;

namespace {

// The computer's zone is UTC+1 without daylight saving unless a test says otherwise.
class Marcatge : public LocalZoneTest {
protected:
  void SetUp() override {
    LocalZoneTest::SetUp();
    useZone("XST-01");
  }
};

std::string zoneRow(std::string_view datetime, std::string_view zone) {
  return std::string(R"({"datetime":")") + std::string(datetime) + "\"" + (zone.empty() ? "" : ",") +
         std::string(zone) + "}";
}

TEST_F(Marcatge, DeviceOffsetFromTheRowsTimeZone) {
  constexpr std::string_view device = R"("device_id":{"id":"1","name":"Hall"})";
  struct Case {
    std::string_view datetime;
    std::string zone;
    QString expected;
  } cases[] = {
      {"2021-03-04T05:06:07.000Z", R"("timezone":{"hour":"1","half":"0","negative":"0"},"is_dst":"1",)",
       u"2021-03-04T07:06:07.000+02:00"_s},
      {"2021-03-04T10:00:00.000Z", R"("timezone":{"hour":"5","half":"1","negative":"1"},"is_dst":"0",)",
       u"2021-03-04T04:30:00.000-05:30"_s},
      {"2021-03-04T10:00:00.000Z", R"("timezone":{"hour":"5","half":"1","negative":"1"},"is_dst":"1",)",
       u"2021-03-04T05:30:00.000-04:30"_s},
      {"2021-03-04T10:00:00.000Z", R"("timezone":{"hour":"0","half":"1","negative":"1"},"is_dst":"1",)",
       u"2021-03-04T10:30:00.000+00:30"_s},
      {"2021-03-04T10:00:00.000Z", R"("timezone":{"hour":"0","half":"0","negative":"0"},"is_dst":"0",)",
       u"2021-03-04T10:00:00.000+00:00"_s},
      // Only the exact text "1" negates.
      {"2021-03-04T10:00:00.000Z", R"("timezone":{"hour":"2","half":"0","negative":true},"is_dst":"0",)",
       u"2021-03-04T12:00:00.000+02:00"_s},
      {"2021-03-04T10:00:00.000Z", R"("timezone":{"hour":"2","half":"0","negative":"01"},"is_dst":"0",)",
       u"2021-03-04T12:00:00.000+02:00"_s},
      {"2021-03-04T10:00:00.000Z", R"("timezone":{"hour":2,"half":0,"negative":1},"is_dst":0,)",
       u"2021-03-04T08:00:00.000-02:00"_s},
      {"2021-03-04T23:30:00.123Z", R"("timezone":{"hour":"1","half":"0","negative":"0"},"is_dst":"0",)",
       u"2021-03-05T00:30:00.123+01:00"_s},
      {"2021-03-04T23:30:00+01:00", R"("timezone":{"hour":"9","half":"1","negative":"0"},"is_dst":"0",)",
       u"2021-03-05T08:00:00.000+09:30"_s},
      {"2021-03-04T10:00:00.000Z", R"("timezone":{"hour":"12","half":"0","negative":"0"},"is_dst":"2",)",
       u"2021-03-05T00:00:00.000+14:00"_s},
  };
  for (const Case &c : cases) {
    std::string text = zoneRow(c.datetime, c.zone + std::string(device));
    EXPECT_EQ(TMarcatge::GetDatetimeZone(jsonOf(text)), c.expected) << text;
  }
}

TEST_F(Marcatge, LocalTimeWhenTheDeviceOffsetCannotBeUsed) {
  const std::string zone = R"("timezone":{"hour":"5","half":"0","negative":"0"},"is_dst":"0")";
  const std::string rows[] = {
      zone + R"(,"device_id":{"id":"1","name":"Hall [OLD]"})",
      zone + R"(,"device_id":{"id":"1","name":"[OLD] Hall"})",
      zone + R"(,"device_id":{"id":"1"})",
      zone,
      R"("is_dst":"0","device_id":{"id":"1","name":"Hall"})",
      R"("timezone":{"hour":"5","half":"0"},"is_dst":"0","device_id":{"id":"1","name":"Hall"})",
      R"("timezone":{"hour":"5","half":"0","negative":"0"},"device_id":{"id":"1","name":"Hall"})",
      R"("timezone":{"hour":"five","half":"0","negative":"0"},"is_dst":"0","device_id":{"id":"1","name":"Hall"})",
      R"("timezone":{"hour":"5","half":null,"negative":"0"},"is_dst":"0","device_id":{"id":"1","name":"Hall"})",
      R"("timezone":{"hour":"5","half":"0","negative":"0"},"is_dst":"yes","device_id":{"id":"1","name":"Hall"})",
      // An offset of millions of years is no device's.
      R"("timezone":{"hour":"2147483647","half":"0","negative":"0"},"is_dst":"0","device_id":{"id":"1","name":"Hall"})",
  };
  for (const std::string &zoneMembers : rows) {
    std::string text = zoneRow("2021-03-04T05:06:07.000Z", zoneMembers);
    EXPECT_EQ(TMarcatge::GetDatetimeZone(jsonOf(text)), u"2021-03-04T06:06:07.000+01:00"_s) << text;
  }
  // The flag is case-sensitive.
  std::string lower =
      zoneRow("2021-03-04T05:06:07.000Z", zone + R"(,"device_id":{"id":"1","name":"Hall [old]"})");
  EXPECT_EQ(TMarcatge::GetDatetimeZone(jsonOf(lower)), u"2021-03-04T10:06:07.000+05:00"_s);
}

TEST_F(Marcatge, LocalFallbackUsesTheComputersOffsetAtThatMoment) {
  struct Case {
    const char *zone;
    std::string_view datetime;
    QString expected;
  } cases[] = {
      {"UTC0", "2021-03-04T05:06:07.000Z", u"2021-03-04T05:06:07.000Z"_s},
      {"XST+03:30", "2021-03-04T05:06:07.000Z", u"2021-03-04T01:36:07.000-03:30"_s},
      {"CET-1CEST,M3.5.0,M10.5.0/3", "2021-01-15T12:00:00.000Z", u"2021-01-15T13:00:00.000+01:00"_s},
      {"CET-1CEST,M3.5.0,M10.5.0/3", "2021-07-15T12:00:00.000Z", u"2021-07-15T14:00:00.000+02:00"_s},
  };
  for (const Case &c : cases) {
    useZone(c.zone);
    EXPECT_EQ(TMarcatge::GetDatetimeZone(jsonOf(zoneRow(c.datetime, {}))), c.expected) << c.zone;
  }
}

TEST_F(Marcatge, UnreadableOrMissingDatetimeFails) {
  EXPECT_EQ(errorOf([] { TMarcatge::GetDatetimeZone(jsonOf(R"({"timezone":{}})")); }),
            u"Required member \"datetime\" is missing"_s);
  EXPECT_EQ(errorOf([] { TMarcatge::GetDatetimeZone(jsonOf(R"({"datetime":"1614834367000"})")); }),
            u"'1614834367000' is not a valid ISO 8601 date-time value"_s);
}

constexpr std::string_view kFullRow = R"({"id":"77","server_datetime":"2021-03-04T05:06:09.000Z",
  "datetime":"2021-03-04T05:06:07.000Z","timezone":{"hour":"1","half":"0","negative":"0"},"is_dst":"0",
  "tna_key":"3","hint":"12345678901234567890","user_id":{"user_id":"9","name":"Ann","id":"wrong"},
  "user_group_id":{"id":"1","name":"All Users"},"device_id":{"id":"541","name":"Hall"},
  "event_type_id":{"code":"4865"},"door_id":{"id":"2"}})";

TEST_F(Marcatge, LoadFillsTheRowsMembers) {
  TMarcatge m;
  m.Index = 5;
  m.TType = u"caller's"_s;
  m.Load(jsonOf(kFullRow));
  EXPECT_EQ(m.Id, 77);
  EXPECT_EQ(m.ServerDatetime, u"2021-03-04T05:06:09.000Z"_s);
  EXPECT_EQ(m.Datetime, u"2021-03-04T05:06:07.000Z"_s);
  EXPECT_EQ(m.DatetimeZone, u"2021-03-04T06:06:07.000+01:00"_s);
  EXPECT_EQ(m.TnaKey, 3);
  EXPECT_EQ(m.Hint, u"12345678901234567890"_s);
  EXPECT_EQ(m.User, (TIdName{QString(), u"9"_s, u"Ann"_s}));
  EXPECT_EQ(m.UserGroup, (TIdName{QString(), u"1"_s, u"All Users"_s}));
  EXPECT_EQ(m.Device, (TIdName{QString(), u"541"_s, u"Hall"_s}));
  EXPECT_EQ(m.Door, TIdName{});
  EXPECT_EQ(m.EventType.Code, 0);
  EXPECT_EQ(m.Index, 5);
  EXPECT_EQ(m.TType, u"caller's"_s);
}

TEST_F(Marcatge, TnaKeyIsZeroWhenMissingOrNotAnInteger) {
  for (const char *member : {"", R"(,"tna_key":null)", R"(,"tna_key":"x")", R"(,"tna_key":"1.5")"}) {
    TMarcatge m;
    m.TnaKey = 4;
    m.Load(
        jsonOf(std::string(R"({"id":1,"server_datetime":"s","datetime":"2021-03-04T05:06:07Z","hint":"1")") +
               member + "}"));
    EXPECT_EQ(m.TnaKey, 0) << member;
  }
}

TEST_F(Marcatge, ReferencesWithoutNameOrAbsent) {
  TMarcatge m;
  m.User.Name = u"previous"_s;
  m.Device = TIdName{QString(), u"old"_s, u"old"_s};
  m.Load(jsonOf(R"({"id":1,"server_datetime":"s","datetime":"2021-03-04T05:06:07Z","hint":"1",
                    "user_id":{"user_id":"9"},"user_group_id":null})"));
  EXPECT_EQ(m.User, (TIdName{QString(), u"9"_s, QString()}));
  EXPECT_EQ(m.UserGroup, TIdName{});
  EXPECT_EQ(m.Device, (TIdName{QString(), u"old"_s, u"old"_s}));
}

TEST_F(Marcatge, MissingRequiredMemberKeepsWhatCameBefore) {
  struct Case {
    const char *json;
    QString message;
    int id;
    QString datetime;
    QString hint;
  } cases[] = {
      {R"({"server_datetime":"s","datetime":"2021-03-04T05:06:07Z","hint":"1"})",
       u"Required member \"id\" is missing"_s, 0, QString(), QString()},
      {R"({"id":"x1","server_datetime":"s","datetime":"2021-03-04T05:06:07Z","hint":"1"})",
       u"'x1' is not a valid integer value"_s, 0, QString(), QString()},
      {R"({"id":2,"server_datetime":"s","hint":"1"})", u"Required member \"datetime\" is missing"_s, 2,
       QString(), QString()},
      {R"({"id":2,"server_datetime":"s","datetime":"soon","hint":"1"})",
       u"'soon' is not a valid ISO 8601 date-time value"_s, 2, u"soon"_s, QString()},
      {R"({"id":2,"server_datetime":"s","datetime":"2021-03-04T05:06:07Z"})",
       u"Required member \"hint\" is missing"_s, 2, u"2021-03-04T05:06:07Z"_s, QString()},
      {R"({"id":2,"server_datetime":"s","datetime":"2021-03-04T05:06:07Z","hint":"8","user_id":{"name":"Ann"},
          "device_id":{"id":"5"}})",
       u"Required member \"user_id\" is missing"_s, 2, u"2021-03-04T05:06:07Z"_s, u"8"_s},
      {R"({"id":2,"server_datetime":"s","datetime":"2021-03-04T05:06:07Z","hint":"8","device_id":{"name":"Hall"}})",
       u"Required member \"id\" is missing"_s, 2, u"2021-03-04T05:06:07Z"_s, u"8"_s},
  };
  for (const Case &c : cases) {
    TMarcatge m;
    EXPECT_EQ(errorOf([&] { m.Load(jsonOf(c.json)); }), c.message) << c.json;
    EXPECT_EQ(m.Id, c.id);
    EXPECT_EQ(m.Datetime, c.datetime);
    EXPECT_EQ(m.Hint, c.hint);
    EXPECT_TRUE(m.Device.Id.isEmpty());
  }
}

TEST_F(Marcatge, HintBigger) {
  struct Case {
    QString mine, theirs;
    bool bigger;
  } cases[] = {
      {u"100"_s, u"99"_s, true},
      {u"99"_s, u"100"_s, false},
      {u"1234567890123456"_s + u"0002"_s, u"1234567890123456"_s + u"0001"_s, true},
      {u"1234567890123456"_s + u"0001"_s, u"1234567890123456"_s + u"0002"_s, false},
      {u"1234567890123457"_s + u"0001"_s, u"1234567890123456"_s + u"9999"_s, true},
      {u"1234567890"_s, u"1234567890"_s, false},
      {u"12345678901234567890"_s, u"12345678901234567890"_s, false},
      {u"1235"_s, u"1234"_s, true},
      // Hints far beyond 64 bits still compare.
      {u"1234567890123456"_s + u"99999999999999999999999"_s,
       u"1234567890123456"_s + u"99999999999999999999998"_s, true},
      {u"1234567890123456"_s + u"99999999999999999999998"_s,
       u"1234567890123456"_s + u"99999999999999999999999"_s, false},
  };
  for (const Case &c : cases) {
    TMarcatge m;
    m.Hint = c.mine;
    EXPECT_EQ(m.HintBigger(c.theirs), c.bigger) << c.mine.toStdString() << " vs " << c.theirs.toStdString();
  }
}

TEST_F(Marcatge, HintWithALetterFails) {
  TMarcatge m;
  m.Hint = u"12a4"_s;
  EXPECT_EQ(errorOf([&] { m.HintBigger(u"1234"_s); }), u"'12a4' is not a valid integer value"_s);
  m.Hint = u"1234567890123456"_s + u"12x4"_s;
  EXPECT_EQ(errorOf([&] { m.HintBigger(u"1234567890123456"_s + u"1234"_s); }),
            u"'12x4' is not a valid integer value"_s);
}

TEST_F(Marcatge, DatetimeBigger) {
  struct Case {
    QString mine, theirs, expected;
  } cases[] = {
      {u"2021-03-04T05:06:07.000Z"_s, QString(), u"2021-03-04T05:06:07.000Z"_s},
      {u"2021-03-04T05:06:08.000Z"_s, u"2021-03-04T05:06:07.000Z"_s, u"2021-03-04T05:06:08.000Z"_s},
      {u"2021-03-04T05:06:07.000Z"_s, u"2021-03-04T05:06:08.000Z"_s, u"2021-03-04T05:06:08.000Z"_s},
      {u"2021-03-04T05:06:07.000Z"_s, u"2021-03-04T05:06:07.000+00:00"_s, u"2021-03-04T05:06:07.000+00:00"_s},
      {u"2021-03-04T05:06:07.000Z"_s, u"2021-03-04T06:06:07.000+02:00"_s, u"2021-03-04T05:06:07.000Z"_s},
      {u"2021-03-04T05:06:07.000Z"_s, u"not a date"_s, u"2021-03-04T05:06:07.000Z"_s},
      {u"not a date"_s, u"2021-03-04T05:06:07.000Z"_s, u"not a date"_s},
  };
  for (const Case &c : cases) {
    TMarcatge m;
    m.Datetime = c.mine;
    EXPECT_EQ(m.DatetimeBigger(c.theirs), c.expected)
        << c.mine.toStdString() << " vs " << c.theirs.toStdString();
  }
}

TEST_F(Marcatge, DatetimeZoneFormatInLocalTime) {
  TMarcatge m;
  m.DatetimeZone = u"2021-03-04T07:06:07.000+02:00"_s;
  EXPECT_EQ(m.DatetimeZoneFormat(u"yyyy-MM-dd HH:mm:ss"_s), u"2021-03-04 06:06:07"_s);
  useZone("XST+03:30");
  EXPECT_EQ(m.DatetimeZoneFormat(u"dd/MM/yy hh:mm"_s), u"04/03/21 01:36"_s);
  m.DatetimeZone = u"broken"_s;
  EXPECT_EQ(errorOf([&] { m.DatetimeZoneFormat(u"yyyy"_s); }),
            u"'broken' is not a valid ISO 8601 date-time value"_s);
}

} // namespace
