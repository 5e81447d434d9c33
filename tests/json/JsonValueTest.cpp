#include "json/JsonValue.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using json::Kind;
using json::Value;

namespace {

Value parse(const char *text) { return Value::parse(QByteArrayView(text)); }

QString qs(const char *utf8) { return QString::fromUtf8(utf8); }

} // namespace

TEST(JsonValue, ScalarKindsAndTexts) {
  struct Case {
    const char *json;
    Kind kind;
    const char *text;
  };
  const Case cases[] = {
      {"null", Kind::Null, "null"},
      {"true", Kind::Boolean, "true"},
      {"false", Kind::Boolean, "false"},
      {"0", Kind::Number, "0"},
      {"-0", Kind::Number, "-0"},
      {"2.5", Kind::Number, "2.5"},
      {"1614834367000", Kind::Number, "1614834367000"},
      {"123456789012345678901234567890", Kind::Number, "123456789012345678901234567890"},
      {"1E+5", Kind::Number, "1E+5"},
      {"\"\"", Kind::String, ""},
      {"\"\xf0\x9f\x98\x80 \xe2\x82\xac\"", Kind::String, "\xf0\x9f\x98\x80 \xe2\x82\xac"},
      {"\"caf\\u00e9 \\\"q\\\" \\\\ \\n\"", Kind::String, "caf\xc3\xa9 \"q\" \\ \n"},
      {"  \"x\"  ", Kind::String, "x"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.json);
    Value v = parse(c.json);
    EXPECT_EQ(v.kind(), c.kind);
    EXPECT_EQ(v.text(), qs(c.text));
  }
}

TEST(JsonValue, EmbeddedNulCharacterSurvives) {
  Value v = parse("\"a\\u0000b\"");
  ASSERT_EQ(v.text().size(), 3);
  EXPECT_EQ(v.text().at(1), QChar(0));
  EXPECT_EQ(v.toCompactUtf8(), QByteArray("\"a\\u0000b\""));
}

TEST(JsonValue, DefaultValueIsNull) {
  Value v;
  EXPECT_TRUE(v.isNull());
  EXPECT_EQ(v.text(), qs("null"));
  EXPECT_EQ(v.size(), 0);
  EXPECT_FALSE(v.member("a").has_value());
  EXPECT_EQ(v.toCompact(), qs("null"));
}

TEST(JsonValue, MembersKeepOrderAndDuplicates) {
  Value v = parse(R"({"b":1,"a":2,"b":3,"Response":{"code":"0"},"Response":{"code":"1"}})");
  ASSERT_TRUE(v.isObject());
  EXPECT_EQ(v.size(), 5);

  QStringList names;
  QStringList texts;
  for (const json::Member &m : v.members()) {
    names << m.name();
    texts << m.value().text();
  }
  EXPECT_EQ(names, (QStringList{qs("b"), qs("a"), qs("b"), qs("Response"), qs("Response")}));
  EXPECT_EQ(texts.mid(0, 3), (QStringList{qs("1"), qs("2"), qs("3")}));

  // Look-up by name finds the first occurrence.
  EXPECT_EQ(v.member("b")->text(), qs("1"));
  EXPECT_EQ(v.member(u"b")->text(), qs("1"));
  EXPECT_EQ(v.path("Response.code")->text(), qs("0"));
  EXPECT_FALSE(v.member("B").has_value());
}

TEST(JsonValue, MemberWalkOnNonObjectsIsEmpty) {
  for (const char *text : {"[1,2]", "1", "\"s\"", "null"}) {
    SCOPED_TRACE(text);
    Value v = parse(text);
    EXPECT_EQ(v.members().size(), 0u);
    EXPECT_FALSE(v.member("0").has_value());
  }
  EXPECT_EQ(parse("{\"a\":1}").elements().size(), 0u);
}

TEST(JsonValue, DottedPathLookUp) {
  Value v =
      parse(R"({"device_type_id":{"id":"7","name":"BioEntry"},"tna":{"mode":"BY_USER","x":1},"n":null})");
  struct Case {
    const char *path;
    const char *text; // nullptr: absent
  };
  const Case cases[] = {
      {"device_type_id.id", "7"},
      {"device_type_id.name", "BioEntry"},
      {"device_type_id", R"({"id":"7","name":"BioEntry"})"},
      {"tna.mode", "BY_USER"},
      {"tna.missing", nullptr},
      {"missing.id", nullptr},
      {"tna.x.y", nullptr}, // intermediate is not an object
      {"n.id", nullptr},
      {"device_type_id.", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    std::optional<Value> found = v.path(c.path);
    if (c.text == nullptr) {
      EXPECT_FALSE(found.has_value());
    } else {
      ASSERT_TRUE(found.has_value());
      EXPECT_EQ(found->text(), qs(c.text));
    }
  }
}

TEST(JsonValue, ArrayElementsInOrder) {
  Value v = parse(R"([10,"x",[true],{"k":null}])");
  ASSERT_TRUE(v.isArray());
  ASSERT_EQ(v.size(), 4);
  EXPECT_EQ(v.at(0).text(), qs("10"));
  EXPECT_EQ(v.at(1).text(), qs("x"));
  EXPECT_EQ(v.at(2).at(0).toBool(), true);
  EXPECT_TRUE(v.at(3).member("k")->isNull());
  EXPECT_TRUE(v.at(4).isNull());
  EXPECT_TRUE(v.at(-1).isNull());

  QStringList texts;
  for (const Value &e : v.elements())
    texts << e.text();
  EXPECT_EQ(texts, (QStringList{qs("10"), qs("x"), qs("[true]"), qs("{\"k\":null}")}));
}

TEST(JsonValue, CopiesOutliveTheOriginal) {
  std::optional<Value> inner;
  {
    Value outer = parse(R"({"a":{"b":[1,2,3]}})");
    inner = outer.path("a.b");
  }
  ASSERT_TRUE(inner.has_value());
  EXPECT_EQ(inner->toCompact(), qs("[1,2,3]"));
}

TEST(JsonValue, CompactOutputKeepsNumbersOrderAndDuplicates) {
  const char *text =
      R"({"z":1.50,"a":[1e3,-0,123456789012345678901234567890],"z":"d\u00e9j\u00e0","e":{},"f":[]})";
  Value v = parse(text);
  EXPECT_EQ(v.toCompact(), qs("{\"z\":1.50,\"a\":[1e3,-0,123456789012345678901234567890],\"z\":"
                              "\"d\xc3\xa9j\xc3\xa0\",\"e\":{},\"f\":[]}"));
  // Compact output parses back to the same text.
  EXPECT_EQ(Value::parse(v.toCompact()).toCompact(), v.toCompact());
}

TEST(JsonValue, IndentedOutputUsesTwoBlanks) {
  Value v = parse(R"({"Response":{"code":"0","list":[1,2]},"n":null})");
  EXPECT_EQ(v.toIndented(), qs("{\n"
                               "  \"Response\": {\n"
                               "    \"code\": \"0\",\n"
                               "    \"list\": [\n"
                               "      1,\n"
                               "      2\n"
                               "    ]\n"
                               "  },\n"
                               "  \"n\": null\n"
                               "}"));
}

TEST(JsonValue, MalformedInputIsAClearError) {
  struct Case {
    QByteArray text;
    std::size_t offset;
  };
  const Case cases[] = {
      {"", 0},
      {"{", 1},
      {"{\"a\":}", 5},
      {"[1,2", 4},
      {"{\"a\":1} x", 8},
      {"{'a':1}", 1},
      {"\"\xff\"", 1},              // invalid UTF-8
      {"\"\xc3\x28\"", 1},          // broken two-byte sequence
      {"\"\xc0\xaf\"", 1},          // overlong form of '/'
      {"\"\xed\xa0\x80\"", 1},      // encoded surrogate
      {"\"\xf4\x90\x80\x80\"", 1},  // above U+10FFFF
      {"[\"ok\",\"\xe2\x82\"]", 7}, // truncated three-byte sequence
      {"\"\\ud800\"", 1},           // lone surrogate escape
      {"01", 1},
      {"tru", 0},
      {"<html>", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    try {
      Value::parse(QByteArrayView(c.text));
      ADD_FAILURE() << "parsed";
    } catch (const json::ParseError &e) {
      EXPECT_TRUE(e.message().startsWith(qs("JSON parse error at offset "))) << e.what();
      EXPECT_LE(e.offset(), static_cast<std::size_t>(c.text.size()));
      EXPECT_GE(e.offset(), c.offset);
    }
  }
}

TEST(JsonValue, ParseErrorIsTheGenericError) { EXPECT_THROW(parse("{"), Exception); }

TEST(JsonValue, NestingDepthIsLimited) {
  auto nested = [](int depth) {
    std::string text(static_cast<std::size_t>(depth), '[');
    text.append(static_cast<std::size_t>(depth), ']');
    return QByteArray::fromStdString(text);
  };
  Value deepest = Value::parse(QByteArrayView(nested(json::kMaxDepth)));
  EXPECT_TRUE(deepest.isArray());
  EXPECT_EQ(deepest.toCompactUtf8(), nested(json::kMaxDepth));

  for (int depth : {json::kMaxDepth + 1, 1000000}) {
    SCOPED_TRACE(depth);
    try {
      Value::parse(QByteArrayView(nested(depth)));
      ADD_FAILURE() << "parsed";
    } catch (const json::ParseError &e) {
      EXPECT_TRUE(e.message().contains(qs("nesting deeper than 512 levels"))) << e.what();
    }
  }
}

TEST(JsonValue, EscapeForHandBuiltBodies) {
  struct Case {
    QString in;
    QString out;
  };
  const Case cases[] = {
      {qs("plain"), qs("plain")},
      {qs("a\\\"b"), qs("a\\\\\\\"b")},
      {qs("line\nnext\ttab\r"), qs("line\\nnext\\ttab\\r")},
      {QString(QChar(1)) + qs("x") + QChar(0x1f), qs("\\u0001x\\u001f")},
      {qs("d\xc3\xa9j\xc3\xa0 / ok"), qs("d\xc3\xa9j\xc3\xa0 / ok")},
      {QString(), QString()},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.in.toStdString());
    EXPECT_EQ(json::escape(c.in), c.out);
    // The escaped text between quotes reads back as the original.
    EXPECT_EQ(Value::parse(qs("\"") + json::escape(c.in) + qs("\"")).text(), c.in);
  }
}

TEST(JsonValue, MemberShortcutsMatchTheValue) {
  Value v = parse(R"({"s":"x","n":12.0,"b":false,"z":null,"o":{"k":[1]}})");
  for (const json::Member &m : v.members()) {
    SCOPED_TRACE(m.name().toStdString());
    EXPECT_EQ(m.kind(), m.value().kind());
    EXPECT_EQ(m.text(), m.value().text());
    EXPECT_EQ(m.utf8(), m.value().utf8());
  }
}

TEST(JsonValue, LongStringsAndEscapesAcrossBlockBoundaries) {
  // Strings of every length around the reader's 16-byte scans, with an escape near the end.
  for (int length = 0; length < 70; ++length) {
    SCOPED_TRACE(length);
    std::string body(static_cast<std::size_t>(length), 'x');
    std::string text = "{\"k\":\"" + body + "\\n\",\"n\":-12.5e3}";
    Value v = Value::parse(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    EXPECT_EQ(v.member("k")->utf8().size(), length + 1);
    EXPECT_EQ(v.member("k")->text(), QString::fromStdString(body) + QChar(u'\n'));
    EXPECT_EQ(v.member("n")->text(), qs("-12.5e3"));
  }
}

namespace {

// A JSON string whose text is `prefix` 'a's, then `middle`, then three 'z's.
QByteArray quotedAt(int prefix, QByteArrayView middle) {
  return QByteArray("\"" + QByteArray(prefix, 'a') + middle.toByteArray() + "zzz\"");
}

} // namespace

TEST(JsonValue, EveryCharacterBelow256RoundTripsEscapedAtEveryOffset) {
  // Offsets up to 40 put the character in every lane of a 16-byte block scan, before and after one.
  for (int code = 0; code < 256; ++code) {
    const QString character(QChar(static_cast<char16_t>(code)));
    const QByteArray escaped = "\\u00" + QByteArray::number(code, 16).rightJustified(2, '0');
    for (int prefix = 0; prefix <= 40; ++prefix) {
      SCOPED_TRACE(testing::Message() << "code " << code << " after " << prefix);
      const Value v = Value::parse(QByteArrayView(quotedAt(prefix, escaped)));
      const QString expected = QString(prefix, u'a') + character + qs("zzz");
      ASSERT_EQ(v.text(), expected);
      const QByteArray compact = v.toCompactUtf8();
      for (char c : compact)
        ASSERT_GE(static_cast<unsigned char>(c), 0x20) << "raw control byte written";
      ASSERT_EQ(Value::parse(QByteArrayView(compact)).text(), expected);
      ASSERT_EQ(Value::parse(v.toIndented()).text(), expected);
    }
  }
}

namespace {

// The error that parsing the text raises; fails the test if it parses.
json::ParseError refusal(QByteArrayView text) {
  try {
    Value::parse(text);
  } catch (const json::ParseError &e) {
    return e;
  }
  ADD_FAILURE() << "parsed";
  return json::ParseError(QString(), 0);
}

// Raw in a string: tab, line feed and carriage return are refused by the reader, the others before it.
QString controlInStringReason(int code) {
  if (code == '\t' || code == '\n' || code == '\r')
    return qs("Invalid escape character in string.");
  return qs("Unescaped control character U+%1.")
      .arg(QString::number(code, 16).toUpper().rightJustified(4, u'0'));
}

} // namespace

TEST(JsonValue, UnescapedControlCharactersAreRefusedWherever) {
  for (int code = 1; code < 0x20; ++code) {
    const char raw[] = {static_cast<char>(code), '\0'};
    const QString reason = controlInStringReason(code);
    for (int prefix = 0; prefix <= 40; ++prefix) {
      SCOPED_TRACE(testing::Message() << "code " << code << " after " << prefix);
      const auto offset = static_cast<std::size_t>(prefix) + 1;
      json::ParseError inValue = refusal(QByteArrayView(quotedAt(prefix, raw)));
      EXPECT_EQ(inValue.offset(), offset);
      EXPECT_EQ(inValue.message(), qs("JSON parse error at offset %1: %2").arg(offset).arg(reason));
      // And in a member name.
      json::ParseError inName = refusal(QByteArrayView(QByteArray("{" + quotedAt(prefix, raw) + ":1}")));
      EXPECT_EQ(inName.offset(), offset + 1);
      EXPECT_TRUE(inName.message().endsWith(reason)) << inName.what();
    }
  }
}

TEST(JsonValue, ForbiddenBytesDeepInLongStrings) {
  // Far into a string, in every lane of the up-front check's 32-byte blocks and of the reader's
  // 16-byte scans, in both of the reader's scans: the one that skips a string read in place and the
  // one that moves it down after an escape. Control bytes, then bytes no UTF-8 sequence starts with.
  std::vector<int> bytes;
  for (int code = 1; code < 0x20; ++code)
    bytes.push_back(code);
  bytes.insert(bytes.end(), {0x80, 0xBF, 0xC0, 0xC1, 0xF5, 0xFF});
  for (const char *start : {"", "\\n"}) {
    const QByteArray plain = "[\"" + QByteArray(start) + QByteArray(6000, 'q') + "\"]";
    EXPECT_EQ(Value::parse(QByteArrayView(plain)).at(0).utf8().size(), std::strlen(start) ? 6001 : 6000);
    for (int byte : bytes) {
      const QString reason = byte < 0x20 ? controlInStringReason(byte) : qs("Invalid UTF-8 byte sequence.");
      for (qsizetype offset = 4060; offset < 4130; ++offset) {
        SCOPED_TRACE(testing::Message() << "byte " << byte << " at " << offset << " after '" << start << "'");
        QByteArray text = plain;
        text[offset] = static_cast<char>(byte);
        json::ParseError e = refusal(QByteArrayView(text));
        EXPECT_EQ(e.offset(), static_cast<std::size_t>(offset));
        EXPECT_TRUE(e.message().endsWith(reason)) << e.what();
      }
    }
  }
}

TEST(JsonValue, ControlCharactersBetweenTokens) {
  // Only tab, line feed and carriage return are whitespace; the rest is refused at the byte.
  for (int code = 1; code < 0x20; ++code) {
    SCOPED_TRACE(code);
    QByteArray text = "[1,X2]";
    text[3] = static_cast<char>(code);
    if (code == '\t' || code == '\n' || code == '\r') {
      EXPECT_EQ(Value::parse(QByteArrayView(text)).toCompactUtf8(), QByteArray("[1,2]"));
      continue;
    }
    json::ParseError e = refusal(QByteArrayView(text));
    EXPECT_EQ(e.offset(), 3u);
    EXPECT_TRUE(e.message().endsWith(controlInStringReason(code))) << e.what();
  }
}

TEST(JsonValue, MultiByteCharactersAcrossBlockBoundaries) {
  struct Case {
    const char *utf8;
    int refusedAt; // byte of the sequence reported, or -1: accepted
  };
  const Case cases[] = {
      {"\xc3\xa9", -1},                      // two bytes
      {"\xe2\x82\xac", -1},                  // three
      {"\xf0\x9f\x98\x80", -1},              // four
      {"\xef\xbf\xbf", -1},                  // U+FFFF
      {"\xf4\x8f\xbf\xbf", -1},              // U+10FFFF
      {"\xe2\x82", 0},                       // cut short by the next character
      {"\xf0\x9f\x98", 0},      {"\x80", 0}, // a lone continuation byte
      {"\xc3\xa9\xa9", 2},                   // one continuation too many
      {"\xe0\x80\x80", 0},                   // overlong
  };
  for (const Case &c : cases) {
    for (int prefix = 0; prefix <= 40; ++prefix) {
      SCOPED_TRACE(testing::Message() << "after " << prefix << ": " << testing::PrintToString(c.utf8));
      const QByteArray text = quotedAt(prefix, c.utf8);
      if (c.refusedAt >= 0) {
        json::ParseError e = refusal(QByteArrayView(text));
        EXPECT_EQ(e.offset(), static_cast<std::size_t>(1 + prefix + c.refusedAt));
        EXPECT_TRUE(e.message().endsWith(qs("Invalid UTF-8 byte sequence."))) << e.what();
        continue;
      }
      const QString expected = QString(prefix, u'a') + qs(c.utf8) + qs("zzz");
      const Value v = Value::parse(QByteArrayView(text));
      ASSERT_EQ(v.text(), expected);
      ASSERT_EQ(Value::parse(QByteArrayView(v.toCompactUtf8())).text(), expected);
    }
  }
}

TEST(JsonValue, SurrogateEscapesOnlyInPairs) {
  struct Case {
    const char *json;
    const char *text; // nullptr: refused
  };
  const Case cases[] = {
      {R"("\ud83d\ude00")", "\xf0\x9f\x98\x80"},
      {R"("\ud800\udc00")", "\xf0\x90\x80\x80"},
      {R"("\udbff\udfff")", "\xf4\x8f\xbf\xbf"},
      {R"("\udc00")", nullptr},
      {R"("x\udfffy")", nullptr},
      {R"("\ud800")", nullptr},
      {R"("\ud800x")", nullptr},
      {R"("\udc00\ud800")", nullptr},
      {R"("\ud800\ud800")", nullptr},
      {R"({"\udc00":1})", nullptr},
      {R"(["ok","\udc00"])", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.json);
    if (!c.text) {
      EXPECT_THROW(parse(c.json), json::ParseError);
      continue;
    }
    const Value v = parse(c.json);
    EXPECT_EQ(v.text(), qs(c.text));
    EXPECT_EQ(Value::parse(QByteArrayView(v.toCompactUtf8())).text(), qs(c.text));
  }
  try {
    parse(R"("\udc00")");
  } catch (const json::ParseError &e) {
    EXPECT_TRUE(e.message().contains(qs("unpaired surrogate"))) << e.what();
  }
}
