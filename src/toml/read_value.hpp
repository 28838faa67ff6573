#pragma once
// Reading single TOML values as the leaf kinds of record fields, with the
// reader's exact message texts. Errors leave the position unset; the table or
// array holding the value puts it there.

#include <cstdint>
#include <string>
#include <string_view>

#include "toml/error.hpp"
#include "toml/free_value.hpp"
#include "toml/value.hpp"
#include "util/expected.hpp"

namespace vell::toml {

/// What reading knows besides the value: the document text, when there is one, and whether
/// the tree read from is the reader's to take apart.
struct ReadContext {
  std::string_view source;
  // Set only when the tree is a non-const object that the caller drops after reading:
  // string texts are then moved out instead of copied.
  bool take_strings = false;
};

/// "invalid type: {found}, expected {expected}", or the overflow message when the value
/// cannot even be described (an integer beyond 128 bits, a float literal beyond f64).
Error invalid_type(const Value& value, std::string_view expected, const ReadContext& context);

/// A date-time where a table belongs, which holds nothing a table could: "invalid type: local
/// date `2024-01-01`, expected {expected}".
Error date_time_for_table(const DateTime& date_time, std::string_view expected);

/// The description of a found value ("string \"x\"", "integer `5`", "map", ...), or the
/// overflow error for numbers that no type holds.
util::Expected<std::string, Error> describe_found(const Value& value, const ReadContext& context);

/// A TOML string; expected text `expected` otherwise. Moved out of the tree when
/// `context.take_strings`.
util::Expected<std::string, Error> read_text(const Value& value, std::string_view expected,
                                             const ReadContext& context);

/// A TOML boolean.
util::Expected<bool, Error> read_bool(const Value& value, const ReadContext& context);

/// An integer in 0..max; `type_name` ("u8", "u32", "usize") is the expected text.
util::Expected<std::uint64_t, Error> read_unsigned(const Value& value, std::uint64_t max,
                                                   std::string_view type_name,
                                                   const ReadContext& context);

/// A float, or an integer converted to the nearest float.
util::Expected<double, Error> read_f64(const Value& value, const ReadContext& context);

/// Any TOML value; integers must fit a signed 64-bit number. Nested faults carry
/// the position of the innermost value.
util::Expected<FreeValue, Error> read_free(const Value& value, const ReadContext& context);

/// Positions `error` at `span` unless it already has a position.
void place(Error& error, Span span);

}  // namespace vell::toml
