#include "JsonValue.h"

#include <gtest/gtest.h>

TEST(JsonValue, Smoke) {
  json::Value v = json::Value::parse(QByteArrayView("{\"a\":1}"));
  EXPECT_EQ(v.member("a")->text(), QStringLiteral("1"));
}
