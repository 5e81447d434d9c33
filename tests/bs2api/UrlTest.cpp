#include "bs2api/BS2Url.h"
#include "support/Raised.h"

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

TEST(BS2Url, AnEmptyIdNamesNoSegment) {
  EXPECT_EQ(raised([] { bs2api::pathSegment(QString()); }),
            u"An empty id names no path segment: the request is not sent"_s);
}

TEST(BS2Url, RequestPathsTakeNoEmptySegmentAndNoTrailingSlash) {
  const struct {
    QString url;
    QString raised;
  } cases[] = {
      {u"http://h:1/api/users/2"_s, {}},
      {u"http://h:1/api/users?limit=0&group_id="_s, {}},
      {u"http://h:1/api/users?next=/a//b/"_s, {}}, // the query is not the path
      {u"http://h:1"_s, {}},
      {u"http://h:1/api/users/"_s,
       u"The request path \"/api/users/\" ends in \"/\": the request is not sent"_s},
      {u"http://h:1/api/users/?id=2"_s,
       u"The request path \"/api/users/\" ends in \"/\": the request is not sent"_s},
      {u"http://h:1/"_s, u"The request path \"/\" ends in \"/\": the request is not sent"_s},
      {u"http://h:1/api//users"_s,
       u"The request path \"/api//users\" holds an empty segment: the request is not sent"_s},
      {u"https://h:1/tna/#frag/"_s, u"The request path \"/tna/\" ends in \"/\": the request is not sent"_s},
  };
  for (const auto &c : cases)
    EXPECT_EQ(raised([&] { bs2api::checkRequestPath(c.url); }), c.raised) << qPrintable(c.url);
}

TEST(BS2Url, QueryValueEncodesSeparators) {
  EXPECT_EQ(bs2api::queryValue(u"1002"_s), u"1002"_s);
  EXPECT_EQ(bs2api::queryValue(u"1&limit=9+x"_s), u"1%26limit%3D9%2Bx"_s);
  EXPECT_EQ(bs2api::queryValue(u"name:true#x"_s), u"name:true%23x"_s);
}
