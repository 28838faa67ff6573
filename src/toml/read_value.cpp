/*
 * Turns one parsed value into a string, boolean, number or free-form tree, or into an error that
 * says what was found and what was expected. The scalar readers first ask the value for the kind
 * they want and otherwise hand it to invalid_type, which takes its wording from describe_found. A
 * number too large to describe replaces that wording with an overflow error. Errors of the scalar
 * readers leave here without a position, for the caller to fill in through place; read_free
 * recurses, so it positions its own errors and builds their key path as it unwinds.
 */
#include "toml/read_value.hpp"

#include <cmath>
#include <map>
#include <utility>

#include "toml/inline.hpp"
#include "util/float_text.hpp"

namespace vell::toml {
namespace {

// The string as a reader message shows it: in double quotes, with quotes,
// backslashes and control characters escaped.
std::string quoted_for_message(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          out += "\\u{";
          if (byte >= 0x10) out += kHex[byte >> 4];
          out += kHex[byte & 0xF];
          out += '}';
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

// A float literal that read as infinite without spelling "inf" overflowed the f64 range.
bool float_overflowed(const Value& value, const ReadContext& context) {
  const double number = value.as_float()->value;
  // Without the document text the two cases cannot be told apart, so an infinite number is then
  // taken as written.
  if (!std::isinf(number) || context.source.empty()) return false;
  // substr throws when its start lies past the end, and a reversed span would wrap the length, so
  // a span that does not fit the source ends the check here.
  if (value.span.end > context.source.size() || value.span.begin > value.span.end) return false;
  const std::string_view literal =
      context.source.substr(value.span.begin, value.span.end - value.span.begin);
  // A literal such as `1e999` reads as infinite but has no "inf" in its text, so it overflowed;
  // `-inf` was meant.
  return literal.find("inf") == std::string_view::npos;
}

Error integer_overflow() { return Error::at("integer number overflowed"); }
Error float_overflow() { return Error::at("floating-point number overflowed"); }

std::string integer_text(const Integer& integer) { return "integer `" + to_decimal(integer) + "`"; }

}  // namespace

// The first position wins: an error placed at an inner value keeps that place when the values
// around it offer theirs.
void place(Error& error, Span span) {
  if (!error.span) error.span = span;
}

util::Expected<std::string, Error> describe_found(const Value& value, const ReadContext& context) {
  if (const String* s = value.as_string()) return "string " + quoted_for_message(s->text);
  if (const Integer* integer = value.as_integer()) {
    switch (classify(*integer)) {
      case IntegerRange::kI64:
      case IntegerRange::kU64:
        return integer_text(*integer);
      // Integers wider than 64 bits can be described, but no reader here accepts them, so the text
      // names the width as well.
      case IntegerRange::kI128:
        return integer_text(*integer) + " as i128";
      case IntegerRange::kU128:
        return integer_text(*integer) + " as u128";
      case IntegerRange::kOverflow:
        return util::unexpected(integer_overflow());
    }
  }
  if (const Float* f = value.as_float()) {
    if (float_overflowed(value, context)) return util::unexpected(float_overflow());
    return "floating point `" + util::float_to_description(f->value) + "`";
  }
  if (const bool* b = value.as_bool())
    return std::string(*b ? "boolean `true`" : "boolean `false`");
  if (value.is_array()) return std::string("sequence");
  return std::string("map");  // tables and date-times
}

Error invalid_type(const Value& value, std::string_view expected, const ReadContext& context) {
  auto found = describe_found(value, context);
  // The overflow error replaces the whole message, so `expected` does not appear in it.
  if (!found) return std::move(found).error();
  return Error::at("invalid type: " + *found + ", expected " + std::string(expected));
}

Error date_time_for_table(const DateTime& date_time, std::string_view expected) {
  std::string_view kind;
  switch (date_time.kind) {
    case DateTimeKind::kOffsetDateTime:
      kind = "offset date-time";
      break;
    case DateTimeKind::kLocalDateTime:
      kind = "local date-time";
      break;
    case DateTimeKind::kLocalDate:
      kind = "local date";
      break;
    case DateTimeKind::kLocalTime:
      kind = "local time";
      break;
  }
  return Error::at("invalid type: " + std::string(kind) + " `" + date_time_text(date_time) +
                   "`, expected " + std::string(expected));
}

util::Expected<std::string, Error> read_text(const Value& value, std::string_view expected,
                                             const ReadContext& context) {
  // Casting away const for the move is defined only because ReadContext demands a non-const tree.
  // Once moved, the text is gone from the tree, so each value may be read just once in that mode.
  if (const String* s = value.as_string()) {
    // The tree is no longer needed (see ReadContext): a long text costs no allocation.
    if (context.take_strings) return std::move(const_cast<String*>(s)->text);
    return s->text;
  }
  return util::unexpected(invalid_type(value, expected, context));
}

util::Expected<bool, Error> read_bool(const Value& value, const ReadContext& context) {
  if (const bool* b = value.as_bool()) return *b;
  return util::unexpected(invalid_type(value, "a boolean", context));
}

util::Expected<std::uint64_t, Error> read_unsigned(const Value& value, std::uint64_t max,
                                                   std::string_view type_name,
                                                   const ReadContext& context) {
  const Integer* integer = value.as_integer();
  if (integer == nullptr) return util::unexpected(invalid_type(value, type_name, context));
  const IntegerRange range = classify(*integer);
  // An integer beyond 64 bits counts as the wrong type, while one that fits but lies outside
  // 0..max is a wrong value: 300 with a max of 255 and the type name "u8" gives "invalid value:
  // integer `300`, expected u8".
  if (range != IntegerRange::kI64 && range != IntegerRange::kU64) {
    return util::unexpected(invalid_type(value, type_name, context));
  }
  const auto number = to_u64(*integer);
  if (!number || *number > max) {
    return util::unexpected(Error::at("invalid value: " + integer_text(*integer) + ", expected " +
                                      std::string(type_name)));
  }
  return *number;
}

util::Expected<double, Error> read_f64(const Value& value, const ReadContext& context) {
  if (const Float* f = value.as_float()) {
    if (float_overflowed(value, context)) return util::unexpected(float_overflow());
    return f->value;
  }
  if (const Integer* integer = value.as_integer()) {
    const IntegerRange range = classify(*integer);
    // A 64-bit integer is accepted where a float is wanted, so `3` reads as 3.0. A wider one falls
    // through to the type error.
    if (range == IntegerRange::kI64 || range == IntegerRange::kU64) return to_double(*integer);
  }
  return util::unexpected(invalid_type(value, "f64", context));
}

util::Expected<FreeValue, Error> read_free(const Value& value, const ReadContext& context) {
  // Positions an error at the value of this recursion level. Enclosing arrays and tables pass a
  // nested error on without calling this, so the innermost span stays.
  auto fail = [&](Error error) -> util::Expected<FreeValue, Error> {
    place(error, value.span);
    return util::unexpected(std::move(error));
  };
  if (const String* s = value.as_string()) return FreeValue(s->text);
  if (const Integer* integer = value.as_integer()) {
    switch (classify(*integer)) {
      case IntegerRange::kI64:
        return FreeValue(*to_i64(*integer));
      // read_unsigned and read_f64 can take this range, but a free value holds integers as signed
      // 64-bit numbers, so it is refused with a message of its own.
      case IntegerRange::kU64:
        return fail(Error::at("u64 value was too large"));
      default:
        return fail(invalid_type(value, "any valid TOML value", context));
    }
  }
  if (const Float* f = value.as_float()) {
    if (float_overflowed(value, context)) return fail(float_overflow());
    return FreeValue(f->value);
  }
  if (const bool* b = value.as_bool()) return FreeValue(*b);
  if (const DateTime* d = value.as_date_time()) return FreeValue(*d);
  if (const Array* array = value.as_array()) {
    FreeArray items;
    items.reserve(array->items.size());
    for (const Value& item : array->items) {
      auto read = read_free(item, context);
      // One bad item fails the whole array. Its index is not added to the key path; only its span
      // tells where it is.
      if (!read) return read;
      items.push_back(std::move(*read));
    }
    return FreeValue(std::move(items));
  }
  // Keys in bytewise order, so that of two faults the first reported does not depend on the file.
  std::map<std::string_view, const Entry*> sorted;
  // The other kinds have returned by now, so the value is a table and the pointer needs no check.
  // The map borrows keys and entries from that table, which must not change while the loop below
  // runs.
  for (const Entry& entry : value.as_table()->entries) sorted.emplace(entry.key, &entry);
  FreeTable table;
  for (const auto& [key, entry_ptr] : sorted) {
    const Entry& entry = *entry_ptr;
    auto read = read_free(entry.value, context);
    if (!read) {
      // Keys go in front as the recursion unwinds: a fault at a.b.c collects c, then b and c, then
      // a, b and c.
      read.error().key_path.insert(read.error().key_path.begin(), entry.key);
      return read;
    }
    table.emplace(entry.key, std::move(*read));
  }
  return FreeValue(std::move(table));
}

}  // namespace vell::toml
