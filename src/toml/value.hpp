#pragma once
// The parsed TOML tree. Every key, value and table keeps the byte span it was
// read from, so that readers can point at faults and the editor can splice the
// original text; integers keep their literal so callers decide their range.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "toml/span.hpp"

namespace vell::toml {

__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UInt128;

/// Which of the four string syntaxes a string was written in.
enum class StringStyle {
  kBasic,             // "..."
  kLiteral,           // '...'
  kMultilineBasic,    // """..."""
  kMultilineLiteral,  // '''...'''
};

struct String {
  // Decoded: escapes resolved; in multi-line strings a newline right after the
  // opening quotes dropped and CRLF read as LF.
  std::string text;
  StringStyle style = StringStyle::kBasic;
  friend bool operator==(const String&, const String&) = default;
};

enum class IntegerRadix { kDecimal, kHexadecimal, kOctal, kBinary };

/// The smallest of the ranges i64, u64, i128, u128 holding an integer, or kOverflow.
enum class IntegerRange { kI64, kU64, kI128, kU128, kOverflow };

/// An integer as written. `digits` holds only the digits (no sign, prefix or
/// underscores), so its value may lie beyond every machine type.
struct Integer {
  std::string literal;  // exactly as in the source, e.g. "+1_000", "0xDEAD_beef"
  bool negative = false;
  IntegerRadix radix = IntegerRadix::kDecimal;
  std::string digits;
  friend bool operator==(const Integer&, const Integer&) = default;
};

/// The first of i64, u64, i128, u128 that holds the integer, or kOverflow.
IntegerRange classify(const Integer& integer);
/// The value as a signed 64-bit number, if it fits.
std::optional<std::int64_t> to_i64(const Integer& integer);
/// The value as an unsigned 64-bit number, if it fits (negative numbers never do, except -0).
std::optional<std::uint64_t> to_u64(const Integer& integer);
/// The value as a signed 128-bit number, if it fits.
std::optional<Int128> to_i128(const Integer& integer);
/// The value as an unsigned 128-bit number, if it fits.
std::optional<UInt128> to_u128(const Integer& integer);
/// The nearest double (infinite beyond the double range).
double to_double(const Integer& integer);
/// The value in decimal with a leading "-" when negative and not zero; any size
/// (hexadecimal, octal and binary literals take time quadratic in their length).
std::string to_decimal(const Integer& integer);

struct Float {
  double value = 0.0;
  friend bool operator==(const Float&, const Float&) = default;
};

enum class DateTimeKind { kOffsetDateTime, kLocalDateTime, kLocalDate, kLocalTime };

struct LocalDate {
  int year = 0;
  int month = 0;
  int day = 0;
  friend bool operator==(const LocalDate&, const LocalDate&) = default;
};

struct LocalTime {
  int hour = 0;
  int minute = 0;
  int second = 0;
  std::uint32_t nanosecond = 0;  // digits past the ninth are dropped
  int fraction_digits = 0;       // fractional digits as written (0: no fraction)
  bool seconds_written = true;   // always true in TOML 1.0
  friend bool operator==(const LocalTime&, const LocalTime&) = default;
};

/// One of the four date-time kinds; the fields that the kind lacks are zero.
struct DateTime {
  DateTimeKind kind = DateTimeKind::kLocalDate;
  LocalDate date;
  LocalTime time;
  int offset_minutes = 0;  // kOffsetDateTime only: east of UTC
  bool zulu = false;       // kOffsetDateTime only: written as "Z" or "z"
  friend bool operator==(const DateTime&, const DateTime&) = default;
};

/// The key under which a date-time shows as a one-entry table holding its text: in JSON, and
/// where a record is read from it (a map refuses a date-time).
inline constexpr std::string_view kDateTimeKey = "$__toml_private_datetime";

struct Value;
struct Entry;

enum class ArrayKind {
  kInline,  // [ ... ] — static, cannot be extended
  kTables,  // built by [[name]] headers, one element table per header
};

struct Array {
  ArrayKind kind = ArrayKind::kInline;
  std::vector<Value> items;
};

/// How a table came to exist. The record reader treats them all alike; the
/// validator and the editor do not.
enum class TableKind {
  kRoot,          // the document itself
  kHeader,        // [a.b]
  kArrayElement,  // one [[a.b]] header
  kInline,        // { ... }
  kImplicit,      // a prefix of a header path: `a` in [a.b] before any [a]
  kDotted,        // a prefix of a dotted key: `a` in a.b = 1
};

/// A table's entries in file order (not sorted). Keys are unique.
struct Table {
  TableKind kind = TableKind::kRoot;
  std::vector<Entry> entries;
  // The byte range where this table's own key/value lines live: for the root
  // from 0 to the first header line, for a header table from after its header
  // line to the next header line (or the end of the text), for an inline table
  // the text between the braces. Empty at the table's span for implicit and
  // dotted tables, whose pairs live in the body of the enclosing section.
  Span body;

  /// The entry for `key`, or nullptr.
  const Entry* find_entry(std::string_view key) const;
  Entry* find_entry(std::string_view key);
  /// The value under `key`, or nullptr.
  const Value* find(std::string_view key) const;
  Value* find(std::string_view key);
};

/// A node of the tree with the byte span of its text:
/// - scalars: the literal (quotes included for strings);
/// - arrays: the brackets; an array of tables: its first [[...]] header;
/// - root table: 0..0; header and array-element tables: the header from "[" to
///   "]" or "]]"; inline tables: the braces; implicit tables: the header that
///   first named them; dotted tables: the dotted key that first named them.
struct Value {
  using Data = std::variant<String, Integer, Float, bool, DateTime, Array, Table>;
  Data data;
  Span span;

  bool is_string() const { return std::holds_alternative<String>(data); }
  bool is_integer() const { return std::holds_alternative<Integer>(data); }
  bool is_float() const { return std::holds_alternative<Float>(data); }
  bool is_bool() const { return std::holds_alternative<bool>(data); }
  bool is_date_time() const { return std::holds_alternative<DateTime>(data); }
  bool is_array() const { return std::holds_alternative<Array>(data); }
  bool is_table() const { return std::holds_alternative<Table>(data); }

  /// Typed access: nullptr when the value holds another kind.
  const String* as_string() const { return std::get_if<String>(&data); }
  const Integer* as_integer() const { return std::get_if<Integer>(&data); }
  const Float* as_float() const { return std::get_if<Float>(&data); }
  const bool* as_bool() const { return std::get_if<bool>(&data); }
  const DateTime* as_date_time() const { return std::get_if<DateTime>(&data); }
  const Array* as_array() const { return std::get_if<Array>(&data); }
  const Table* as_table() const { return std::get_if<Table>(&data); }
  Array* as_array() { return std::get_if<Array>(&data); }
  Table* as_table() { return std::get_if<Table>(&data); }
};

/// One key of a table with its value.
struct Entry {
  std::string key;  // decoded text of the key (the last segment of a dotted key)
  Span key_span;    // the last segment as written, quotes included
  // The whole key as written: `a.b.c` of a dotted key or of a header's path;
  // equals key_span for a plain key.
  Span full_key_span;
  // The complete line(s) of a key/value pair: from the start of the line of its
  // key to just past the line break after its value and any comment (or the
  // end of the text). Inside inline tables: from the key to the end of the
  // value. For tables made by headers: the header line. For implicit and
  // dotted tables: the line that first named them.
  Span line_span;
  Value value;
};

/// A parsed document.
struct Document {
  Value root;                  // always a kRoot table with span 0..0
  std::vector<Span> comments;  // every comment from "#" to the end of its line, in text order

  /// The root table.
  const Table& table() const { return *root.as_table(); }
  Table& table() { return *root.as_table(); }
};

/// The span of the deepest key along a dotted path ("trace.parents") that `table` holds,
/// descending through tables and inline tables; nothing when the first key is absent.
std::optional<Span> deepest_key_span(const Table& table, std::string_view dotted_path);

}  // namespace vell::toml
