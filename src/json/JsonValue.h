#pragma once

#include "core/Exception.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace json {

enum class Kind : std::uint8_t { Null, Boolean, Number, String, Array, Object };

struct Document;
class Value;
class Member;
template <typename Item> class NodeRange;
using MemberRange = NodeRange<Member>;
using ElementRange = NodeRange<Value>;

// A parsed JSON value: immutable and cheap to copy (copies share one parsed document).
// Object members keep their order and duplicates; a number keeps its text exactly as sent.
class Value {
public:
  Value() = default; // null

  // Parses UTF-8 text; throws ParseError with the position and reason on failure.
  static Value parse(QByteArrayView utf8);
  static Value parse(const QString &text) { return parse(QByteArrayView(text.toUtf8())); }

  Kind kind() const;
  bool isNull() const { return kind() == Kind::Null; }
  bool isBoolean() const { return kind() == Kind::Boolean; }
  bool isNumber() const { return kind() == Kind::Number; }
  bool isString() const { return kind() == Kind::String; }
  bool isArray() const { return kind() == Kind::Array; }
  bool isObject() const { return kind() == Kind::Object; }

  // The value's text: a string's characters, a number's digits as sent, "true"/"false",
  // "null"; an array or object gives its compact JSON text.
  QString text() const;
  // The raw UTF-8 bytes of a string's characters or a number's digits (empty otherwise).
  QByteArrayView utf8() const;
  bool toBool() const; // a Boolean's value; false for any other kind

  // Elements of an array or members of an object (0 for scalars).
  qsizetype size() const;
  Value at(qsizetype index) const; // array element (or member value) by position; null when out of range
  ElementRange elements() const;   // array elements in order (empty for non-arrays)
  MemberRange members() const;     // object members in order, duplicates included (empty otherwise)

  // The first member of that name; nullopt when absent or when this is not an object.
  std::optional<Value> member(std::string_view name) const;
  std::optional<Value> member(QStringView name) const;
  bool has(std::string_view name) const { return member(name).has_value(); }
  // Dotted look-up: "device_type_id.id" is member "id" of member object "device_type_id".
  std::optional<Value> path(std::string_view dotted) const;

  QByteArray toCompactUtf8() const;
  QString toCompact() const;
  QString toIndented() const; // two blanks per level

private:
  friend class Member;
  friend class NodeRange<Value>;
  Value(std::shared_ptr<const Document> doc, std::uint32_t index) : m_doc(std::move(doc)), m_index(index) {}

  std::shared_ptr<const Document> m_doc;
  std::uint32_t m_index = 0;
};

// One member of an object: its name and its value. A view into the walk that produced it: keep the
// value() (a Value owns its document), not the Member, beyond that walk.
class Member {
public:
  QString name() const;
  QByteArrayView nameUtf8() const;
  bool nameIs(std::string_view name) const {
    QByteArrayView n = nameUtf8();
    return std::string_view(n.data(), static_cast<std::size_t>(n.size())) == name;
  }
  Value value() const { return Value(*m_doc, m_index); }
  // Shortcuts that read the value without taking a share of the document.
  Kind kind() const;
  QString text() const;
  QByteArrayView utf8() const;

private:
  friend class NodeRange<Member>;
  Member(const std::shared_ptr<const Document> &doc, std::uint32_t index) : m_doc(&doc), m_index(index) {}
  const std::shared_ptr<const Document> *m_doc;
  std::uint32_t m_index;
};

// A run of consecutive nodes of one document, seen as Members or as Values.
template <typename Item> class NodeRange {
public:
  class iterator {
  public:
    Item operator*() const { return Item(m_doc, m_index); }
    iterator &operator++() {
      ++m_index;
      return *this;
    }
    bool operator==(const iterator &other) const { return m_index == other.m_index; }

  private:
    friend class NodeRange;
    iterator(const std::shared_ptr<const Document> &doc, std::uint32_t index) : m_doc(doc), m_index(index) {}
    const std::shared_ptr<const Document> &m_doc;
    std::uint32_t m_index;
  };
  iterator begin() const { return iterator(m_doc, m_first); }
  iterator end() const { return iterator(m_doc, m_first + m_count); }
  std::uint32_t size() const { return m_count; }

private:
  friend class Value;
  NodeRange(std::shared_ptr<const Document> doc, std::uint32_t first, std::uint32_t count)
      : m_doc(std::move(doc)), m_first(first), m_count(count) {}
  std::shared_ptr<const Document> m_doc;
  std::uint32_t m_first = 0;
  std::uint32_t m_count = 0;
};

// Raised by Value::parse; the message names the byte offset and the reason.
class ParseError : public Exception {
public:
  ParseError(QString message, std::size_t offset) : Exception(std::move(message)), m_offset(offset) {}
  std::size_t offset() const { return m_offset; }

private:
  std::size_t m_offset;
};

// Nesting deeper than this is refused, so hostile input cannot exhaust the stack.
inline constexpr int kMaxDepth = 512;

// Escapes text for a place between the quote characters of a hand-built JSON body.
QString escape(QStringView text);

} // namespace json
