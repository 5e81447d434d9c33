// Parses the input with our JSON value and with RapidJSON's own validating reader, and checks that
// they agree, that every accessor holds up, and that compact and indented output read back the same.
#include "json/JsonValue.h"

#include <rapidjson/reader.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

[[noreturn]] void fail(const char *why) {
  std::fputs(why, stderr);
  std::fputc('\n', stderr);
  std::abort();
}

void check(bool ok, const char *why) {
  if (!ok)
    fail(why);
}

// One line per event, the same from RapidJSON's handler and from a walk of our value.
class Canonical : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Canonical> {
public:
  std::string out;
  bool Null() { return add("n"); }
  bool Bool(bool b) { return add(b ? "t" : "f"); }
  bool RawNumber(const char *s, rapidjson::SizeType n, bool) { return add("#", s, n); }
  bool String(const char *s, rapidjson::SizeType n, bool) { return add("s", s, n); }
  bool Key(const char *s, rapidjson::SizeType n, bool) { return add("k", s, n); }
  bool StartObject() { return add("{"); }
  bool EndObject(rapidjson::SizeType) { return add("}"); }
  bool StartArray() { return add("["); }
  bool EndArray(rapidjson::SizeType) { return add("]"); }

  bool add(const char *tag, const char *s = nullptr, std::size_t n = 0) {
    out += tag;
    out += std::to_string(n);
    out += ':';
    if (s)
      out.append(s, n);
    out += '\n';
    return true;
  }
};

void walk(const json::Value &v, Canonical &c) {
  switch (v.kind()) {
  case json::Kind::Null:
    c.add("n");
    check(v.text() == QStringLiteral("null"), "null text");
    break;
  case json::Kind::Boolean:
    c.add(v.toBool() ? "t" : "f");
    check(v.text() == (v.toBool() ? QStringLiteral("true") : QStringLiteral("false")), "bool text");
    break;
  case json::Kind::Number:
  case json::Kind::String: {
    const QByteArrayView bytes = v.utf8();
    c.add(v.isNumber() ? "#" : "s", bytes.data(), static_cast<std::size_t>(bytes.size()));
    check(v.text() == QString::fromUtf8(bytes), "scalar text");
    break;
  }
  case json::Kind::Array: {
    c.add("[");
    qsizetype i = 0;
    for (const json::Value &e : v.elements()) {
      check(v.at(i++).kind() == e.kind(), "element by position");
      walk(e, c);
    }
    check(i == v.size(), "array size");
    check(v.at(i).isNull() && v.at(-1).isNull(), "element out of range");
    check(v.members().size() == 0 && !v.member(std::string_view("x")), "members of an array");
    c.add("]");
    break;
  }
  case json::Kind::Object: {
    c.add("{");
    qsizetype i = 0;
    for (const json::Member &m : v.members()) {
      const QByteArrayView name = m.nameUtf8();
      c.add("k", name.data(), static_cast<std::size_t>(name.size()));
      const std::string_view key(name.data(), static_cast<std::size_t>(name.size()));
      const std::optional<json::Value> first = v.member(key);
      check(first.has_value(), "member by name");
      check(m.kind() == m.value().kind() && m.text() == m.value().text(), "member shortcuts");
      if (key.find('.') == std::string_view::npos)
        check(v.path(key).has_value(), "path of one name");
      check(v.member(QStringView(m.name())).has_value(), "member by UTF-16 name");
      check(v.at(i++).kind() == m.kind(), "member by position");
      walk(m.value(), c);
    }
    check(i == v.size(), "object size");
    check(v.elements().size() == 0, "elements of an object");
    c.add("}");
    break;
  }
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const QByteArrayView input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

  // The reference: RapidJSON validating UTF-8, numbers as text, on its own copy (padded with NUL).
  std::string copy(input.data(), size);
  copy.append(16, '\0');
  rapidjson::Reader reference;
  rapidjson::InsituStringStream stream(copy.data());
  Canonical expected;
  constexpr unsigned flags = rapidjson::kParseInsituFlag | rapidjson::kParseNumbersAsStringsFlag |
                             rapidjson::kParseValidateEncodingFlag;
  const bool referenceOk = !reference.Parse<flags>(stream, expected).IsError();
  // The reference stops at a NUL byte as at the end of the text; ours refuses the byte.
  const bool hasNul = std::memchr(data, 0, size) != nullptr;

  json::Value value;
  try {
    value = json::Value::parse(input);
  } catch (const json::ParseError &e) {
    check(e.offset() <= size, "error offset beyond the text");
    // Stricter than the reference only for these reasons.
    const QString &m = e.message();
    const bool stricter =
        m.contains(QStringLiteral("nesting deeper")) || m.contains(QStringLiteral("unpaired surrogate")) ||
        m.contains(QStringLiteral("NUL byte")) || m.contains(QStringLiteral("Invalid UTF-8"));
    if (referenceOk && !hasNul && !stricter)
      fail("refused what the reference accepts");
    return 0;
  }
  check(!hasNul, "accepted a NUL byte");
  check(referenceOk, "accepted what the reference refuses");

  Canonical ours;
  walk(value, ours);
  check(ours.out == expected.out, "values differ from the reference");

  const QByteArray compact = value.toCompactUtf8();
  for (char c : compact)
    check(static_cast<unsigned char>(c) >= 0x20, "raw control byte in compact output");
  json::Value again;
  try {
    again = json::Value::parse(QByteArrayView(compact));
  } catch (const json::ParseError &) {
    fail("compact output does not parse");
  }
  check(again.toCompactUtf8() == compact, "compact output not stable");
  Canonical back;
  walk(again, back);
  check(back.out == ours.out, "compact round trip changed the value");
  try {
    check(json::Value::parse(value.toIndented()).toCompactUtf8() == compact, "indented round trip");
  } catch (const json::ParseError &) {
    fail("indented output does not parse");
  }
  check(value.text() == (value.isArray() || value.isObject() ? QString::fromUtf8(compact) : value.text()),
        "container text");
  return 0;
}
