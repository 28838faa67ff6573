#pragma once
// Value kinds of record fields. A kind says how one field value is read from
// TOML, turned into a write tree, and what it is as data (KindInfo), so that
// a schema can be generated from the same descriptions.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "toml/compact_text.hpp"
#include "toml/date.hpp"
#include "toml/error.hpp"
#include "toml/free_value.hpp"
#include "toml/inline.hpp"
#include "toml/read_value.hpp"
#include "toml/value.hpp"
#include "toml/write_node.hpp"
#include "util/date.hpp"
#include "util/expected.hpp"

namespace vell::toml {

class RecordInfo;

enum class ValueKind {
  kString,
  kIdentifier,
  kBoolean,
  kU8,
  kU32,
  kUsize,
  kF64,
  kDate,
  kAny,  // any TOML value
  kList,
  kMap,     // text keys in bytewise order to values of `element`
  kParsed,  // a string parsed by a callback, e.g. a semantic version
  kEnum,    // one of a fixed list of texts
  kRecord,
};

/// A value kind as data.
struct KindInfo {
  ValueKind kind = ValueKind::kString;
  std::string expected;                     // the expected text of reader messages
  std::string name;                         // identifier or parsed type name, e.g. "RequirementId"
  std::vector<KindInfo> element;            // one entry for kList and kMap
  const RecordInfo& (*record)() = nullptr;  // kRecord: the nested description
  std::vector<std::string> values = {};     // kEnum: the value texts in declaration order
};

/// Text.
struct TextKind {
  using type = std::string;
  KindInfo info() const { return {ValueKind::kString, "a string", {}, {}, nullptr}; }
  util::Expected<type, Error> read(const Value& v, const ReadContext& cx) const {
    return read_text(v, "a string", cx);
  }
  WriteNode write(const type& v, Target) const { return {v}; }
};

/// Text of which a few values recur in most records (a state, a type): those are read as
/// references to the shared constants in `common` instead of copies of their own, so a large
/// set holds each of them once. Anything else is read as plain text.
struct CommonTextKind {
  using type = CompactText;
  std::span<const CompactText> common;
  KindInfo info() const { return TextKind().info(); }
  util::Expected<type, Error> read(const Value& v, const ReadContext& cx) const {
    auto text = read_text(v, "a string", cx);
    if (!text) return util::unexpected(std::move(text).error());
    for (const CompactText& known : common) {
      if (known == *text) return known;
    }
    return CompactText(*text);
  }
  WriteNode write(const type& v, Target) const { return {v.str()}; }
};

/// An identifier type: constructible from its text, which `str()` returns.
template <class Id>
struct IdentifierKind {
  using type = Id;
  std::string name;
  KindInfo info() const { return {ValueKind::kIdentifier, "a string", name, {}, nullptr}; }
  util::Expected<type, Error> read(const Value& v, const ReadContext& cx) const {
    auto text = read_text(v, "a string", cx);
    if (!text) return util::unexpected(std::move(text).error());
    return Id(std::move(*text));
  }
  WriteNode write(const type& v, Target) const { return {std::string(v.str())}; }
};

struct BoolKind {
  using type = bool;
  KindInfo info() const { return {ValueKind::kBoolean, "a boolean", {}, {}, nullptr}; }
  util::Expected<type, Error> read(const Value& v, const ReadContext& cx) const {
    return read_bool(v, cx);
  }
  WriteNode write(const type& v, Target) const { return {v}; }
};

/// Unsigned integers of a fixed width; the type's name is the expected text.
template <class U, ValueKind K>
struct UnsignedKind {
  using type = U;
  const char* type_name;
  KindInfo info() const { return {K, type_name, {}, {}, nullptr}; }
  util::Expected<type, Error> read(const Value& v, const ReadContext& cx) const {
    auto n = read_unsigned(v, static_cast<std::uint64_t>(static_cast<U>(-1)), type_name, cx);
    if (!n) return util::unexpected(std::move(n).error());
    return static_cast<U>(*n);
  }
  WriteNode write(const type& v, Target) const { return {static_cast<std::uint64_t>(v)}; }
};

struct F64Kind {
  using type = double;
  KindInfo info() const { return {ValueKind::kF64, "f64", {}, {}, nullptr}; }
  util::Expected<type, Error> read(const Value& v, const ReadContext& cx) const {
    return read_f64(v, cx);
  }
  WriteNode write(const type& v, Target) const { return {v}; }
};

/// A calendar date, read by the date codec and written as its "YYYY-MM-DD" text.
struct DateKind {
  using type = util::Date;
  KindInfo info() const { return {ValueKind::kDate, "a date", {}, {}, nullptr}; }
  util::Expected<type, Error> read(const Value& v, const ReadContext&) const {
    return read_date(v);
  }
  WriteNode write(const type& v, Target) const { return {date_text(v)}; }
};

/// Any TOML value, held as a FreeValue.
struct AnyKind {
  using type = FreeValue;
  KindInfo info() const { return {ValueKind::kAny, "any valid TOML value", {}, {}, nullptr}; }
  util::Expected<type, Error> read(const Value& v, const ReadContext& cx) const {
    return read_free(v, cx);
  }
  WriteNode write(const type& v, Target) const { return free_to_node(v); }
};

/// A TOML array whose elements are read as E; errors inside stay at their element.
template <class E>
struct ListKind {
  using type = std::vector<typename E::type>;
  E element;
  KindInfo info() const { return {ValueKind::kList, "a sequence", {}, {element.info()}, nullptr}; }
  util::Expected<type, Error> read(const Value& v, const ReadContext& cx) const {
    const Array* array = v.as_array();
    if (array == nullptr) return util::unexpected(invalid_type(v, "a sequence", cx));
    type out;
    out.reserve(array->items.size());
    for (const Value& item : array->items) {
      auto read = element.read(item, cx);
      if (!read) {
        place(read.error(), item.span);
        return util::unexpected(std::move(read).error());
      }
      out.push_back(std::move(*read));
    }
    return out;
  }
  // Any list of the elements: a std::vector or a CompactList.
  template <class List>
  WriteNode write(const List& v, Target target) const {
    std::vector<WriteNode> items;
    items.reserve(v.size());
    for (const auto& item : v) items.push_back(element.write(item, target));
    return {std::move(items)};
  }
};

/// A TOML table read as a map from key text to E, ordered bytewise; keys are
/// read in bytewise order so the first fault reported does not depend on the file.
template <class E>
struct MapKind {
  using type = std::map<std::string, typename E::type>;
  E element;
  KindInfo info() const { return {ValueKind::kMap, "a map", {}, {element.info()}, nullptr}; }
  util::Expected<type, Error> read(const Value& v, const ReadContext& cx) const {
    // A date-time is no table: taken as one, it would become an entry under a key no file
    // holds, which every later reader, writer and JSON form would carry on.
    if (const DateTime* date_time = v.as_date_time()) {
      return util::unexpected(date_time_for_table(*date_time, "a map"));
    }
    const Table* table = v.as_table();
    if (table == nullptr) return util::unexpected(invalid_type(v, "a map", cx));
    std::map<std::string_view, const Entry*> sorted;
    for (const Entry& entry : table->entries) sorted.emplace(entry.key, &entry);
    type out;
    for (const auto& [key, entry] : sorted) {
      auto read = element.read(entry->value, cx);
      if (!read) {
        place(read.error(), entry->value.span);
        read.error().key_path.insert(read.error().key_path.begin(), entry->key);
        return util::unexpected(std::move(read).error());
      }
      out.emplace(entry->key, std::move(*read));
    }
    return out;
  }
  WriteNode write(const type& v, Target target) const {
    WriteTable table;
    for (const auto& [key, value] : v) table.entries.push_back({key, element.write(value, target)});
    return {std::move(table)};
  }
};

/// A string turned into T by a callback; the callback's failure text is the message.
template <class T>
struct ParsedKind {
  using type = T;
  using Parse = util::Expected<T, std::string> (*)(std::string_view);
  using Format = std::string (*)(const T&);
  std::string name;      // for schemas, e.g. "semver"
  std::string expected;  // e.g. "semver version"
  Parse parse;
  Format format;
  KindInfo info() const { return {ValueKind::kParsed, expected, name, {}, nullptr}; }
  util::Expected<type, Error> read(const Value& v, const ReadContext& cx) const {
    auto text = read_text(v, expected, cx);
    if (!text) return util::unexpected(std::move(text).error());
    auto parsed = parse(*text);
    if (!parsed) return util::unexpected(Error::at(std::move(parsed).error()));
    return std::move(*parsed);
  }
  WriteNode write(const type& v, Target) const { return {format(v)}; }
};

/// An enumeration E written as one of its value texts; `name` names the type, e.g. "Outcome".
template <class E>
struct EnumKind {
  using type = E;
  std::string name;
  std::vector<std::pair<E, std::string>> values;
  KindInfo info() const {
    std::vector<std::string> texts;
    for (const auto& entry : values) texts.push_back(entry.second);
    return {ValueKind::kEnum, "enum " + name, name, {}, nullptr, std::move(texts)};
  }
  util::Expected<type, Error> read(const Value& v, const ReadContext& cx) const {
    auto text = read_text(v, "enum " + name, cx);
    if (!text) return util::unexpected(std::move(text).error());
    std::string accepted;
    for (const auto& [value, value_text] : values) {
      if (value_text == *text) return value;
      accepted += (accepted.empty() ? "`" : " or `") + value_text + "`";
    }
    return util::unexpected(Error::at("unknown variant `" + *text + "`, expected " + accepted));
  }
  WriteNode write(const type& v, Target) const {
    for (const auto& [value, value_text] : values) {
      if (value == v) return {value_text};
    }
    return {std::string()};
  }
};

/// Text.
inline TextKind text() { return {}; }
/// Text whose recurring values `common` (texts that refer to shared constants) are shared.
inline CommonTextKind text(std::span<const CompactText> common) { return {common}; }
/// An identifier type Id (constructible from std::string, `str()` gives the text).
template <class Id>
IdentifierKind<Id> identifier(std::string name = {}) {
  return {std::move(name)};
}
/// true or false.
inline BoolKind boolean() { return {}; }
/// An unsigned 8-bit integer.
inline UnsignedKind<std::uint8_t, ValueKind::kU8> u8() { return {"u8"}; }
/// An unsigned 32-bit integer.
inline UnsignedKind<std::uint32_t, ValueKind::kU32> u32() { return {"u32"}; }
/// An unsigned integer of machine size.
inline UnsignedKind<std::size_t, ValueKind::kUsize> usize() { return {"usize"}; }
/// A 64-bit float (integers are converted).
inline F64Kind f64() { return {}; }
/// A calendar date through the date codec.
inline DateKind date() { return {}; }
/// Any TOML value.
inline AnyKind any_value() { return {}; }
/// A list of values of one kind.
template <class E>
ListKind<E> list(E element) {
  return {std::move(element)};
}
/// A map from text to values of one kind, ordered bytewise.
template <class E>
MapKind<E> map(E element) {
  return {std::move(element)};
}
/// A table of TOML values (map from text to any TOML value).
inline MapKind<AnyKind> free_table() { return {}; }
/// An enumeration: each value of E with its text, in declaration order.
template <class E>
EnumKind<E> enumeration(std::string name, std::vector<std::pair<E, std::string>> values) {
  return {std::move(name), std::move(values)};
}
/// A string parsed by `parse` and written by `format`; `expected` names it in messages.
template <class T>
ParsedKind<T> parsed(std::string name, std::string expected, typename ParsedKind<T>::Parse parse,
                     typename ParsedKind<T>::Format format) {
  return {std::move(name), std::move(expected), parse, format};
}

}  // namespace vell::toml
