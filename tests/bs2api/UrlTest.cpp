#include "bs2api/BS2Url.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(BS2Url, PathSegmentLeavesOrdinaryIdsAndEncodesTheRest) {
  const struct {
    QString id;
    QString segment;
  } cases[] = {
      {u"42"_s, u"42"_s},
      {u"abcXYZ-_~"_s, u"abcXYZ-_~"_s},
      {u"1.5"_s, u"1.5"_s},
      {u"a/b"_s, u"a%2Fb"_s},
      {u".."_s, u"%2E%2E"_s},
      {u"."_s, u"%2E"_s},
      {u"7?x=1#f"_s, u"7%3Fx%3D1%23f"_s},
      {u"a b%"_s, u"a%20b%25"_s},
      {u"N\u00fa"_s, u"N%C3%BA"_s},
  };
  for (const auto &c : cases)
    EXPECT_EQ(bs2api::pathSegment(c.id), c.segment) << qPrintable(c.id);
}

TEST(BS2Url, QueryValueEncodesSeparators) {
  EXPECT_EQ(bs2api::queryValue(u"1002"_s), u"1002"_s);
  EXPECT_EQ(bs2api::queryValue(u"1&limit=9+x"_s), u"1%26limit%3D9%2Bx"_s);
  EXPECT_EQ(bs2api::queryValue(u"name:true#x"_s), u"name:true%23x"_s);
}
