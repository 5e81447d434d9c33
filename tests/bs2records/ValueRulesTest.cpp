#include "bs2records/ValueRules.h"
#include "RecordTestSupport.h"

#include <QDate>
#include <QTime>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

TEST(IntegerRule, AcceptsSignAndDigitsWithinRange) {
  struct Case {
    QString text;
    int value;
  } cases[] = {{u"0"_s, 0},
               {u"42"_s, 42},
               {u"-12"_s, -12},
               {u"+5"_s, 5},
               {u"007"_s, 7},
               {u"2147483647"_s, 2147483647},
               {u"-2147483648"_s, -2147483647 - 1}};
  for (const Case &c : cases)
    EXPECT_EQ(bs2::toInteger(c.text), c.value) << c.text.toStdString();
}

TEST(IntegerRule, RefusesAnythingElseNamingTheText) {
  const QString bad[] = {u""_s,
                         u" 1"_s,
                         u"1 "_s,
                         u"1.0"_s,
                         u"0x10"_s,
                         u"1e3"_s,
                         u"--1"_s,
                         u"+"_s,
                         u"-"_s,
                         u"null"_s,
                         u"2147483648"_s,
                         u"-2147483649"_s,
                         u"99999999999999999999999"_s,
                         u"\u0661"_s};
  for (const QString &text : bad)
    EXPECT_EQ(errorOf([&] { bs2::toInteger(text); }), u"'"_s + text + u"' is not a valid integer value"_s);
}

TEST(IntegerRule, ReadsJsonNumbersAndStringsButNotOtherKinds) {
  EXPECT_EQ(bs2::toInteger(jsonOf("42")), 42);
  EXPECT_EQ(bs2::toInteger(jsonOf(R"("-7")")), -7);
  EXPECT_EQ(errorOf([] { bs2::toInteger(jsonOf("null")); }), u"'null' is not a valid integer value"_s);
  EXPECT_EQ(errorOf([] { bs2::toInteger(jsonOf("true")); }), u"'true' is not a valid integer value"_s);
  EXPECT_EQ(errorOf([] { bs2::toInteger(jsonOf("2.5")); }), u"'2.5' is not a valid integer value"_s);
  EXPECT_EQ(bs2::tryInteger(jsonOf(R"("x")")), std::nullopt);
}

TEST(IntegerRule, SixtyFourBitRange) {
  EXPECT_EQ(bs2::toInteger64(u"1614834367000"), 1614834367000);
  EXPECT_EQ(bs2::toInteger64(u"-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
  EXPECT_TRUE(errorOf([] { bs2::toInteger64(u"9223372036854775808"); }).has_value());
}

TEST(BooleanRule, NumbersAndWordsInAnyCase) {
  struct Case {
    QString text;
    bool value;
  } cases[] = {{u"True"_s, true},   {u"tRuE"_s, true},   {u"1"_s, true},    {u"2.5"_s, true},
               {u"-3"_s, true},     {u".5"_s, true},     {u"1e5"_s, true},  {u"0"_s, false},
               {u"FALSE"_s, false}, {u"false"_s, false}, {u"0.0"_s, false}, {u"-0"_s, false},
               {u"0e7"_s, false}};
  for (const Case &c : cases)
    EXPECT_EQ(bs2::toBoolean(c.text), c.value) << c.text.toStdString();
}

TEST(BooleanRule, RefusesOtherTexts) {
  const QString bad[] = {u"yes"_s, u""_s, u"1e"_s, u"."_s, u"truee"_s, u" true"_s, u"null"_s};
  for (const QString &text : bad)
    EXPECT_EQ(errorOf([&] { bs2::toBoolean(text); }), u"'"_s + text + u"' is not a valid boolean value"_s);
}

TEST(BooleanRule, JsonValues) {
  EXPECT_TRUE(bs2::toBoolean(jsonOf("true")));
  EXPECT_FALSE(bs2::toBoolean(jsonOf("false")));
  EXPECT_TRUE(bs2::toBoolean(jsonOf("2.5")));
  EXPECT_EQ(errorOf([] { bs2::toBoolean(jsonOf("null")); }), u"'null' is not a valid boolean value"_s);
  // The stricter flag reading used by cards and devices.
  EXPECT_TRUE(bs2::isTrueText(jsonOf("true")));
  EXPECT_TRUE(bs2::isTrueText(jsonOf(R"("true")")));
  EXPECT_FALSE(bs2::isTrueText(jsonOf(R"("True")")));
  EXPECT_FALSE(bs2::isTrueText(jsonOf("1")));
}

TEST(IsoDateTime, ReadsZoneOffsetsAndFractionsIntoUtc) {
  struct Case {
    QString text;
    QDateTime moment;
  } cases[] = {
      {u"2021-03-04T05:06:07.000Z"_s, utc(2021, 3, 4, 5, 6, 7)},
      {u"2021-03-04T05:06:07Z"_s, utc(2021, 3, 4, 5, 6, 7)},
      {u"2021-03-04T05:06Z"_s, utc(2021, 3, 4, 5, 6)},
      {u"2021-03-04T07:06:07+02:00"_s, utc(2021, 3, 4, 5, 6, 7)},
      {u"2021-03-04T07:06:07.250+0200"_s, utc(2021, 3, 4, 5, 6, 7, 250)},
      {u"2021-03-04T00:36:07-04:30"_s, utc(2021, 3, 4, 5, 6, 7)},
      {u"2021-03-04T01:00:00+02"_s, utc(2021, 3, 3, 23)},
      {u"2021-03-04T05:06:07.5Z"_s, utc(2021, 3, 4, 5, 6, 7, 500)},
      {u"2021-03-04T05:06:07.123456Z"_s, utc(2021, 3, 4, 5, 6, 7, 123)},
      {u"2021-03-04T05:06:07"_s, utc(2021, 3, 4, 5, 6, 7)}, // no offset: the server's UTC
      {u"2021-03-04"_s, utc(2021, 3, 4)},
      {u"2020-02-29T23:59:59.999Z"_s, utc(2020, 2, 29, 23, 59, 59, 999)},
  };
  for (const Case &c : cases) {
    std::optional<QDateTime> read = bs2::readIsoDateTime(c.text);
    ASSERT_TRUE(read.has_value()) << c.text.toStdString();
    EXPECT_EQ(*read, c.moment) << c.text.toStdString();
    EXPECT_EQ(read->timeSpec(), Qt::UTC);
  }
}

TEST(IsoDateTime, RefusesMalformedText) {
  const QString bad[] = {u""_s,
                         u"2021-02-30T00:00:00Z"_s,
                         u"2021-03-04T24:00:00Z"_s,
                         u"2021-03-04T05:60:00Z"_s,
                         u"2021-03-04T05:06:07.Z"_s,
                         u"2021-03-04T05:06:07Zjunk"_s,
                         u"2021-03-04T05:06:07+25:00"_s,
                         u"2021-3-4"_s,
                         u"1614834367000"_s,
                         u"04/03/2021"_s};
  for (const QString &text : bad) {
    EXPECT_EQ(bs2::readIsoDateTime(text), std::nullopt) << text.toStdString();
    EXPECT_EQ(errorOf([&] { bs2::toIsoDateTime(text); }),
              u"'"_s + text + u"' is not a valid ISO 8601 date-time value"_s);
  }
}

TEST(ServerDateTime, FallsBackToMillisecondsSinceEpoch) {
  EXPECT_EQ(bs2::toServerDateTime(u"1614834367000"), utc(2021, 3, 4, 5, 6, 7));
  EXPECT_EQ(bs2::toServerDateTime(u"1614834367000"), bs2::toServerDateTime(u"2021-03-04T05:06:07.000Z"));
  EXPECT_EQ(bs2::toServerDateTime(u"1614834367999"), utc(2021, 3, 4, 5, 6, 7)); // truncated to seconds
  EXPECT_EQ(bs2::toServerDateTime(u"-1500"), utc(1969, 12, 31, 23, 59, 59));    // toward zero
  EXPECT_EQ(bs2::toServerDateTime(u"0"), utc(1970, 1, 1));
  // When neither reading works, the error is the integer reading's.
  EXPECT_EQ(errorOf([] { bs2::toServerDateTime(u"4 March 2021"); }),
            u"'4 March 2021' is not a valid integer value"_s);
}

TEST(ServerDateTime, FromJsonStringsAndNumbers) {
  EXPECT_EQ(bs2::toServerDateTime(jsonOf(R"("2021-03-04T07:06:07+02:00")")), utc(2021, 3, 4, 5, 6, 7));
  EXPECT_EQ(bs2::toServerDateTime(jsonOf("1614834367000")), utc(2021, 3, 4, 5, 6, 7));
  EXPECT_EQ(bs2::toServerDateTime(jsonOf(R"("1614834367000")")), utc(2021, 3, 4, 5, 6, 7));
  EXPECT_EQ(errorOf([] { bs2::toServerDateTime(jsonOf("null")); }), u"'null' is not a valid integer value"_s);
  EXPECT_EQ(errorOf([] { bs2::toServerDateTime(jsonOf(R"("2021-03-04T05:06:07.000Å")")); }),
            u"'2021-03-04T05:06:07.000\u00c5' is not a valid integer value"_s);
}

// Flag texts are kept as sent; only the usual two come back as shared constants.
TEST(FlagText, KeepsTheTextAsSent) {
  struct Case {
    const char *json;
    QString text;
  } cases[] = {{"true", u"true"_s}, {R"("false")", u"false"_s}, {R"("TRUE")", u"TRUE"_s},
               {"1", u"1"_s},       {"null", u"null"_s},        {R"("")", QString()}};
  for (const Case &c : cases)
    EXPECT_EQ(bs2::flagText(jsonOf(c.json)), c.text) << c.json;
}

TEST(DateTimeText, ZeroDateAndServerShape) {
  EXPECT_EQ(bs2::zeroDateTime(), utc(1899, 12, 30));
  EXPECT_EQ(bs2::isoUtcText(utc(2021, 3, 4, 5, 6, 7, 8)), u"2021-03-04T05:06:07.008Z"_s);
  QDateTime plusTwo(QDate(2021, 3, 4), QTime(7, 6, 7), Qt::OffsetFromUTC, 7200);
  EXPECT_EQ(bs2::isoUtcText(plusTwo), u"2021-03-04T05:06:07.000Z"_s);
  EXPECT_EQ(bs2::isoUtcText(bs2::zeroDateTime()), u"1899-12-30T00:00:00.000Z"_s);
}

TEST(RequiredMember, NamesTheMissingMember) {
  json::Value row = jsonOf(R"({"a":{"b":1}})");
  EXPECT_EQ(bs2::requiredMember(row, "a.b").text(), u"1"_s);
  EXPECT_EQ(errorOf([&] { bs2::requiredMember(row, "a.c"); }), u"Required member \"a.c\" is missing"_s);
  EXPECT_EQ(errorOf([&] { bs2::requiredMember(row, "x"); }), u"Required member \"x\" is missing"_s);
}

} // namespace
