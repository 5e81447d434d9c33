#include "json/JsonValue.h"

#include "json/SimdRapidJson.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace json {

// Flat storage of one parsed text: containers refer to a contiguous run of child nodes, and
// string, number and name bytes live in one buffer. Destroying it needs no recursion.
struct Node {
  Kind kind = Kind::Null;
  std::uint32_t nameOff = 0, nameLen = 0; // member name, when the node is an object member
  std::uint32_t a = 0, b = 0;             // text offset/length, or first child/count, or bool
};

struct Document {
  std::string bytes;
  std::vector<Node> nodes;
};

namespace {

const Node kNullNode{};

class TreeBuilder {
public:
  explicit TreeBuilder(Document &doc) : m_doc(doc) {}

  bool Null() { return push(Kind::Null, 0, 0); }
  bool Bool(bool b) { return push(Kind::Boolean, b ? 1 : 0, 0); }
  bool Int(int) { return false; } // numbers arrive as raw text only
  bool Uint(unsigned) { return false; }
  bool Int64(std::int64_t) { return false; }
  bool Uint64(std::uint64_t) { return false; }
  bool Double(double) { return false; }
  bool RawNumber(const char *str, rj::SizeType len, bool) { return push(Kind::Number, store(str, len), len); }
  bool String(const char *str, rj::SizeType len, bool) {
    if (holdsSurrogate(str, len))
      return false;
    return push(Kind::String, store(str, len), len);
  }
  bool Key(const char *str, rj::SizeType len, bool) {
    if (holdsSurrogate(str, len))
      return false;
    m_nameOff = store(str, len);
    m_nameLen = len;
    return true;
  }
  bool StartObject() { return open(Kind::Object); }
  bool EndObject(rj::SizeType) { return close(); }
  bool StartArray() { return open(Kind::Array); }
  bool EndArray(rj::SizeType) { return close(); }

  bool tooDeep() const { return m_tooDeep; }
  bool loneSurrogate() const { return m_loneSurrogate; }
  std::uint32_t finish() {
    // The root is the only node left on the pending stack.
    m_doc.nodes.push_back(m_pending.front());
    return static_cast<std::uint32_t>(m_doc.nodes.size() - 1);
  }

private:
  // The text was checked to be UTF-8 without surrogates before parsing, so a surrogate's three bytes
  // (ED A0..BF xx) in a decoded string can only come from an unpaired \u escape (the reader pairs
  // the others). Such a string is not text: refused rather than kept as bytes no reader takes back.
  bool holdsSurrogate(const char *str, rj::SizeType len) {
    const char *end = str + len;
    for (const char *p = str;
         (p = static_cast<const char *>(std::memchr(p, 0xED, static_cast<std::size_t>(end - p)))); ++p) {
      if (p + 1 < end && static_cast<unsigned char>(p[1]) >= 0xA0) {
        m_loneSurrogate = true;
        return true;
      }
    }
    return false;
  }
  // Parsing is in place: every string, number and name already lies in the document's bytes.
  std::uint32_t store(const char *str, rj::SizeType) {
    return static_cast<std::uint32_t>(str - m_doc.bytes.data());
  }
  bool push(Kind kind, std::uint32_t a, std::uint32_t b) {
    Node n;
    n.kind = kind;
    n.a = a;
    n.b = b;
    takeName(n);
    m_pending.push_back(n);
    return true;
  }
  void takeName(Node &n) {
    if (!m_frames.empty() && m_pending[m_frames.back() - 1].kind == Kind::Object) {
      n.nameOff = m_nameOff;
      n.nameLen = m_nameLen;
    }
  }
  bool open(Kind kind) {
    if (static_cast<int>(m_frames.size()) >= kMaxDepth) {
      m_tooDeep = true;
      return false;
    }
    push(kind, 0, 0);
    m_frames.push_back(m_pending.size());
    return true;
  }
  bool close() {
    std::size_t start = m_frames.back();
    m_frames.pop_back();
    Node &container = m_pending[start - 1];
    container.a = static_cast<std::uint32_t>(m_doc.nodes.size());
    container.b = static_cast<std::uint32_t>(m_pending.size() - start);
    m_doc.nodes.insert(m_doc.nodes.end(), m_pending.begin() + static_cast<std::ptrdiff_t>(start),
                       m_pending.end());
    m_pending.resize(start);
    return true;
  }

  Document &m_doc;
  std::vector<Node> m_pending;
  std::vector<std::size_t> m_frames;
  std::uint32_t m_nameOff = 0, m_nameLen = 0;
  bool m_tooDeep = false;
  bool m_loneSurrogate = false;
};

// Our own writer rather than RapidJSON's: its SSE2 scan (1.1.0) passes the bytes 0x1A-0x1F through
// unescaped, and its buffers do pointer arithmetic on null. Output matches its Writer/PrettyWriter.
class TextWriter {
public:
  explicit TextWriter(const Document &doc, int indent) : m_doc(doc), m_indent(indent) {}

  void value(const Node &node, int depth) {
    switch (node.kind) {
    case Kind::Null:
      m_out += "null";
      break;
    case Kind::Boolean:
      m_out += node.a != 0 ? "true" : "false";
      break;
    case Kind::Number:
      m_out.append(m_doc.bytes.data() + node.a, node.b);
      break;
    case Kind::String:
      string(m_doc.bytes.data() + node.a, node.b);
      break;
    case Kind::Array:
    case Kind::Object:
      container(node, depth);
      break;
    }
  }
  QByteArray take() { return std::move(m_out); }

private:
  void container(const Node &node, int depth) {
    const bool object = node.kind == Kind::Object;
    m_out += object ? '{' : '[';
    for (std::uint32_t i = 0; i < node.b; ++i) {
      if (i > 0)
        m_out += ',';
      newLine(depth + 1);
      const Node &child = m_doc.nodes[node.a + i];
      if (object) {
        string(m_doc.bytes.data() + child.nameOff, child.nameLen);
        m_out += m_indent > 0 ? ": " : ":";
      }
      value(child, depth + 1);
    }
    if (node.b > 0)
      newLine(depth);
    m_out += object ? '}' : ']';
  }
  void newLine(int depth) {
    if (m_indent > 0) {
      m_out += '\n';
      m_out.append(static_cast<qsizetype>(depth) * m_indent, ' ');
    }
  }
  // Every byte below 0x20 is escaped, whatever it is; the rest goes through as it is (valid UTF-8).
  void string(const char *p, std::uint32_t len) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    m_out += '"';
    const char *run = p;
    const char *end = p + len;
    for (; p < end; ++p) {
      const auto c = static_cast<unsigned char>(*p);
      if (c >= 0x20 && c != '"' && c != '\\')
        continue;
      m_out.append(run, p - run);
      run = p + 1;
      m_out += '\\';
      switch (c) {
      case '"':
      case '\\':
        m_out += static_cast<char>(c);
        break;
      case '\b':
        m_out += 'b';
        break;
      case '\f':
        m_out += 'f';
        break;
      case '\n':
        m_out += 'n';
        break;
      case '\r':
        m_out += 'r';
        break;
      case '\t':
        m_out += 't';
        break;
      default:
        m_out += "u00";
        m_out += kHex[c >> 4];
        m_out += kHex[c & 0xF];
      }
    }
    m_out.append(run, end - run);
    m_out += '"';
  }

  const Document &m_doc;
  const int m_indent;
  QByteArray m_out;
};

QByteArray writeText(const std::shared_ptr<const Document> &doc, std::uint32_t index, int indent) {
  if (!doc)
    return QByteArrayLiteral("null");
  TextWriter writer(*doc, indent);
  writer.value(doc->nodes[index], 0);
  return writer.take();
}

constexpr std::size_t kPadding = 16;
constexpr std::size_t kMaxTextBytes = 0xFFFFFFFFu - kPadding; // offsets are 32-bit

constexpr std::uint64_t kEveryByte = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
constexpr std::size_t kBlock = 32;

// The high bit of each byte of the word outside 0x20-0x7F: a control byte, or part of a multi-byte
// sequence. Setting every high bit first keeps the subtraction from borrowing across bytes.
constexpr std::uint64_t outsidePlainAscii(std::uint64_t word) {
  return (~((word | kHighBits) - 0x20 * kEveryByte) | word) & kHighBits;
}

// Whether every byte of the block lies in 0x20-0x7F and needs no closer look.
bool plainAscii(const unsigned char *p) {
  std::uint64_t found = 0;
  for (std::size_t k = 0; k < kBlock; k += 8) {
    std::uint64_t word;
    std::memcpy(&word, p + k, 8);
    found |= outsidePlainAscii(word);
  }
  return found == 0;
}

// Length of the well-formed UTF-8 sequence of two to four bytes at p (no overlong forms, no
// surrogates, nothing above U+10FFFF), or 0.
std::size_t sequenceLength(const unsigned char *p, std::size_t n) {
  const unsigned char c = p[0];
  std::size_t len;
  std::uint32_t cp;
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
    cp = c & 0x1Fu;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    cp = c & 0x0Fu;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    cp = c & 0x07u;
  } else {
    return 0;
  }
  if (len > n)
    return 0;
  for (std::size_t k = 1; k < len; ++k) {
    const unsigned char cc = p[k];
    if ((cc & 0xC0) != 0x80)
      return 0;
    cp = (cp << 6) | (cc & 0x3Fu);
  }
  if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
      (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
    return 0;
  return len;
}

// Offset of the first byte no JSON text holds anywhere, or npos: a byte below 0x20 other than tab,
// line feed and carriage return (whitespace between tokens; the reader refuses them raw in a string),
// or one that does not start a well-formed UTF-8 sequence. A NUL would also end the in-place reader
// early, and the reader's block scan of strings lets 0x1A-0x1F through. Checked up front, 32 bytes
// at a time through runs of plain ASCII, this costs far less than the reader's own check of every
// string character.
std::size_t firstForbiddenByte(const unsigned char *p, std::size_t n) {
  std::size_t i = 0;
  while (i < n) {
    if (i + kBlock <= n && plainAscii(p + i)) {
      i += kBlock;
      continue;
    }
    // Byte by byte to the end of this block; a sequence may run past it.
    const std::size_t blockEnd = std::min(n, i + kBlock);
    while (i < blockEnd) {
      const unsigned char c = p[i];
      if (c >= 0x80) {
        const std::size_t len = sequenceLength(p + i, n - i);
        if (len == 0)
          return i;
        i += len;
      } else if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
        return i;
      } else {
        ++i;
      }
    }
  }
  return std::string::npos;
}

QString forbiddenByteReason(unsigned char c) {
  if (c == 0)
    return QStringLiteral("NUL byte in the text.");
  if (c < 0x20)
    return QStringLiteral("Unescaped control character U+%1.")
        .arg(QString::number(c, 16).toUpper().rightJustified(4, QLatin1Char('0')));
  return QStringLiteral("Invalid UTF-8 byte sequence.");
}

} // namespace

Value Value::parse(QByteArrayView utf8) {
  const std::size_t bad = firstForbiddenByte(reinterpret_cast<const unsigned char *>(utf8.data()),
                                             static_cast<std::size_t>(utf8.size()));
  if (bad != std::string::npos)
    throw ParseError(
        QStringLiteral("JSON parse error at offset %1: %2")
            .arg(bad)
            .arg(forbiddenByteReason(static_cast<unsigned char>(utf8[static_cast<qsizetype>(bad)]))),
        bad);

  if (static_cast<std::size_t>(utf8.size()) > kMaxTextBytes)
    throw ParseError(
        QStringLiteral("JSON parse error at offset 0: text larger than %1 bytes.").arg(kMaxTextBytes), 0);

  // The document keeps its own copy of the text, which the reader decodes in place. The padding
  // ends the text and leaves room for the reader's 16-byte block scans.
  auto doc = std::make_shared<Document>();
  doc->bytes.reserve(static_cast<std::size_t>(utf8.size()) + kPadding);
  doc->bytes.assign(utf8.data(), static_cast<std::size_t>(utf8.size()));
  doc->bytes.append(kPadding, '\0');
  doc->nodes.reserve(static_cast<std::size_t>(utf8.size() / 16 + 1));
  TreeBuilder builder(*doc);
  rj::Reader reader;
  rj::InsituStringStream stream(doc->bytes.data());
  // Recursive rather than iterative: the depth is bounded by the builder, and this path of the reader
  // keeps no stack of its own (whose first push does arithmetic on a null pointer).
  constexpr unsigned flags = rj::kParseInsituFlag | rj::kParseNumbersAsStringsFlag;
  rj::ParseResult ok = reader.Parse<flags>(stream, builder);
  if (!ok) {
    QString reason = builder.tooDeep() ? QStringLiteral("nesting deeper than %1 levels").arg(kMaxDepth)
                     : builder.loneSurrogate() ? QStringLiteral("unpaired surrogate escape in a string.")
                                               : QString::fromUtf8(rj::GetParseError_En(ok.Code()));
    throw ParseError(QStringLiteral("JSON parse error at offset %1: %2").arg(ok.Offset()).arg(reason),
                     ok.Offset());
  }
  std::uint32_t root = builder.finish();
  return Value(std::move(doc), root);
}

static QByteArrayView bytesOf(const Document &doc, const Node &n) {
  if (n.kind != Kind::String && n.kind != Kind::Number)
    return {};
  return QByteArrayView(doc.bytes.data() + n.a, n.b);
}

static QString scalarText(const Document &doc, const Node &n) {
  switch (n.kind) {
  case Kind::Null:
    return QStringLiteral("null");
  case Kind::Boolean:
    return n.a ? QStringLiteral("true") : QStringLiteral("false");
  case Kind::Number:
  case Kind::String:
    return QString::fromUtf8(doc.bytes.data() + n.a, n.b);
  case Kind::Array:
  case Kind::Object:
    break;
  }
  return {};
}

static const Node &nodeOf(const std::shared_ptr<const Document> &doc, std::uint32_t index) {
  return doc ? doc->nodes[index] : kNullNode;
}

Kind Value::kind() const { return nodeOf(m_doc, m_index).kind; }

QByteArrayView Value::utf8() const {
  return m_doc ? bytesOf(*m_doc, m_doc->nodes[m_index]) : QByteArrayView();
}

QString Value::text() const {
  const Node &n = nodeOf(m_doc, m_index);
  if (n.kind == Kind::Array || n.kind == Kind::Object)
    return toCompact();
  return m_doc ? scalarText(*m_doc, n) : QStringLiteral("null");
}

bool Value::toBool() const {
  const Node &n = nodeOf(m_doc, m_index);
  return n.kind == Kind::Boolean && n.a != 0;
}

qsizetype Value::size() const {
  const Node &n = nodeOf(m_doc, m_index);
  return (n.kind == Kind::Array || n.kind == Kind::Object) ? n.b : 0;
}

Value Value::at(qsizetype index) const {
  const Node &n = nodeOf(m_doc, m_index);
  if ((n.kind != Kind::Array && n.kind != Kind::Object) || index < 0 || index >= n.b)
    return {};
  return Value(m_doc, n.a + static_cast<std::uint32_t>(index));
}

ElementRange Value::elements() const {
  const Node &n = nodeOf(m_doc, m_index);
  if (n.kind != Kind::Array)
    return ElementRange(m_doc, 0, 0);
  return ElementRange(m_doc, n.a, n.b);
}

MemberRange Value::members() const {
  const Node &n = nodeOf(m_doc, m_index);
  if (n.kind != Kind::Object)
    return MemberRange(m_doc, 0, 0);
  return MemberRange(m_doc, n.a, n.b);
}

std::optional<Value> Value::member(std::string_view name) const {
  const Node &n = nodeOf(m_doc, m_index);
  if (n.kind != Kind::Object)
    return std::nullopt;
  const char *bytes = m_doc->bytes.data();
  for (std::uint32_t i = n.a, end = n.a + n.b; i < end; ++i) {
    const Node &m = m_doc->nodes[i];
    if (m.nameLen == name.size() && std::string_view(bytes + m.nameOff, m.nameLen) == name)
      return Value(m_doc, i);
  }
  return std::nullopt;
}

std::optional<Value> Value::member(QStringView name) const {
  QByteArray utf8 = name.toUtf8();
  return member(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

std::optional<Value> Value::path(std::string_view dotted) const {
  std::optional<Value> current = *this;
  while (current) {
    std::size_t dot = dotted.find('.');
    current = current->member(dotted.substr(0, dot));
    if (dot == std::string_view::npos)
      return current;
    dotted.remove_prefix(dot + 1);
  }
  return std::nullopt;
}

QByteArray Value::toCompactUtf8() const { return writeText(m_doc, m_index, 0); }

QString Value::toCompact() const { return QString::fromUtf8(toCompactUtf8()); }

QString Value::toIndented() const { return QString::fromUtf8(writeText(m_doc, m_index, 2)); }

QString Member::name() const {
  QByteArrayView v = nameUtf8();
  return QString::fromUtf8(v.data(), v.size());
}

QByteArrayView Member::nameUtf8() const {
  const Document &doc = **m_doc;
  const Node &n = doc.nodes[m_index];
  return QByteArrayView(doc.bytes.data() + n.nameOff, n.nameLen);
}

Kind Member::kind() const { return (*m_doc)->nodes[m_index].kind; }

QString Member::text() const {
  const Node &n = (*m_doc)->nodes[m_index];
  if (n.kind == Kind::Array || n.kind == Kind::Object)
    return value().toCompact();
  return scalarText(**m_doc, n);
}

QByteArrayView Member::utf8() const { return bytesOf(**m_doc, (*m_doc)->nodes[m_index]); }

QString escape(QStringView text) {
  QString out;
  out.reserve(text.size() + 8);
  for (QChar c : text) {
    const char16_t u = c.unicode();
    const char16_t *named = u == u'"'    ? u"\\\""
                            : u == u'\\' ? u"\\\\"
                            : u == u'\b' ? u"\\b"
                            : u == u'\f' ? u"\\f"
                            : u == u'\n' ? u"\\n"
                            : u == u'\r' ? u"\\r"
                            : u == u'\t' ? u"\\t"
                                         : nullptr;
    if (named)
      out += QStringView(named);
    else if (u < 0x20)
      out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
    else
      out += c;
  }
  return out;
}

} // namespace json
