/*
 * Converts integers kept as digit strings into machine numbers, doubles or decimal text, and looks
 * up keys in parsed tables. The range checks all start from one unsigned 128-bit magnitude and
 * apply the sign afterwards, with the 64-bit conversions narrowing the 128-bit ones. Conversion to
 * double or to decimal text works on the digits directly and so has no such size limit. Key
 * lookups scan the entries in file order, and the dotted-path search chains them from table to
 * table.
 */
#include "toml/value.hpp"

#include <cmath>
#include <cstdlib>

namespace vell::toml {
namespace {

unsigned digit_value(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  return 0;
}

unsigned base_of(IntegerRadix radix) {
  switch (radix) {
    case IntegerRadix::kHexadecimal:
      return 16;
    case IntegerRadix::kOctal:
      return 8;
    case IntegerRadix::kBinary:
      return 2;
    case IntegerRadix::kDecimal:
      break;
  }
  return 10;
}

// The magnitude of the integer, or nothing when it exceeds 128 bits.
std::optional<UInt128> magnitude(const Integer& integer) {
  const UInt128 base = base_of(integer.radix);
  const UInt128 max = ~static_cast<UInt128>(0);
  UInt128 value = 0;
  for (char c : integer.digits) {
    const UInt128 d = digit_value(c);
    // Tested before multiplying, because unsigned arithmetic would wrap silently. In hexadecimal,
    // a 1 followed by 32 zeros is refused at the last zero: value is then 2^124, just above (2^128
    // - 1) / 16.
    if (value > (max - d) / base) return std::nullopt;
    value = value * base + d;
  }
  return value;
}

constexpr UInt128 kI64Limit = static_cast<UInt128>(1) << 63;
constexpr UInt128 kI128Limit = static_cast<UInt128>(1) << 127;

// Schoolbook conversion of a non-decimal literal onto a decimal digit string,
// so any size works (quadratic in the number of digits).
std::string to_decimal_digits(const Integer& integer) {
  std::string decimal = "0";
  const unsigned base = base_of(integer.radix);
  for (char c : integer.digits) {
    unsigned carry = digit_value(c);
    // Multiplies the whole decimal string by the base and adds the new digit, from the last place
    // to the first. For 0xFF the first F turns "0" into "15"; the second gives 5*16+15=95 (write
    // 5, carry 9), then 1*16+9=25 (write 5, carry 2), and the leftover 2 goes in front: "255".
    for (auto it = decimal.rbegin(); it != decimal.rend(); ++it) {
      const unsigned d = static_cast<unsigned>(*it - '0') * base + carry;
      *it = static_cast<char>('0' + d % 10);
      carry = d / 10;
    }
    while (carry != 0) {
      decimal.insert(decimal.begin(), static_cast<char>('0' + carry % 10));
      carry /= 10;
    }
  }
  return decimal;
}

}  // namespace

IntegerRange classify(const Integer& integer) {
  const auto m = magnitude(integer);
  if (!m) return IntegerRange::kOverflow;
  // Negative zero falls through to the unsigned tests and comes out as kI64. Below zero the limits
  // are inclusive, since two's complement reaches -2^63 but only +2^63 - 1.
  if (integer.negative && *m != 0) {
    if (*m <= kI64Limit) return IntegerRange::kI64;
    if (*m <= kI128Limit) return IntegerRange::kI128;
    return IntegerRange::kOverflow;
  }
  if (*m < kI64Limit) return IntegerRange::kI64;
  if (*m <= static_cast<UInt128>(UINT64_MAX)) return IntegerRange::kU64;
  if (*m < kI128Limit) return IntegerRange::kI128;
  return IntegerRange::kU128;
}

std::optional<std::int64_t> to_i64(const Integer& integer) {
  const auto v = to_i128(integer);
  // The comparison happens in 128 bits, before the cast can drop any high bits.
  if (!v || *v < INT64_MIN || *v > INT64_MAX) return std::nullopt;
  return static_cast<std::int64_t>(*v);
}

std::optional<std::uint64_t> to_u64(const Integer& integer) {
  const auto v = to_u128(integer);
  if (!v || *v > UINT64_MAX) return std::nullopt;
  return static_cast<std::uint64_t>(*v);
}

std::optional<Int128> to_i128(const Integer& integer) {
  const auto m = magnitude(integer);
  if (!m) return std::nullopt;
  if (integer.negative) {
    if (*m > kI128Limit) return std::nullopt;
    // Negating in unsigned arithmetic keeps -2^127 representable.
    return static_cast<Int128>(static_cast<UInt128>(0) - *m);
  }
  if (*m >= kI128Limit) return std::nullopt;
  return static_cast<Int128>(*m);
}

std::optional<UInt128> to_u128(const Integer& integer) {
  const auto m = magnitude(integer);
  // A minus sign is accepted only on zero, so -0 converts to 0.
  if (!m || (integer.negative && *m != 0)) return std::nullopt;
  return *m;
}

double to_double(const Integer& integer) {
  if (integer.radix == IntegerRadix::kDecimal) {
    // strtod rounds correctly for any number of digits; the digits are plain ASCII.
    std::string text = (integer.negative ? "-" : "") + integer.digits;
    return std::strtod(text.c_str(), nullptr);
  }
  double value = 0.0;
  const double base = base_of(integer.radix);
  for (char c : integer.digits) value = value * base + digit_value(c);
  return integer.negative ? -value : value;
}

std::string to_decimal(const Integer& integer) {
  std::string decimal;
  if (integer.radix == IntegerRadix::kDecimal) {
    decimal = integer.digits;
  } else {
    decimal = to_decimal_digits(integer);
  }
  // Leading zeros go, so octal or padded digits such as "007" give "7". With no other digit left
  // the result is "0" before the sign is looked at, which keeps "-0" from appearing.
  const auto first = decimal.find_first_not_of('0');
  if (first == std::string::npos) return "0";
  decimal.erase(0, first);
  return integer.negative ? "-" + decimal : decimal;
}

const Entry* Table::find_entry(std::string_view key) const {
  for (const Entry& entry : entries) {
    if (entry.key == key) return &entry;
  }
  return nullptr;
}

// The pointer leads into the entries vector, so adding or removing entries can invalidate it.
Entry* Table::find_entry(std::string_view key) {
  for (Entry& entry : entries) {
    if (entry.key == key) return &entry;
  }
  return nullptr;
}

const Value* Table::find(std::string_view key) const {
  const Entry* entry = find_entry(key);
  return entry ? &entry->value : nullptr;
}

Value* Table::find(std::string_view key) {
  Entry* entry = find_entry(key);
  return entry ? &entry->value : nullptr;
}

std::optional<Span> deepest_key_span(const Table& table, std::string_view dotted_path) {
  std::optional<Span> found;
  const Table* at = &table;
  // Cut in place rather than split into a list: loading asks this for many paths per file.
  std::string_view rest = dotted_path;
  while (at != nullptr) {
    const std::size_t dot = rest.find('.');
    // Without a dot the count is npos, and substr takes the whole remainder as the last key.
    const Entry* entry = at->find_entry(rest.substr(0, dot));
    if (entry == nullptr) break;
    found = entry->key_span;
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
    // A value that is not a table gives nullptr and ends the walk with the last match kept: for
    // "a.b.c" where b is an integer, the result is the span of b.
    at = entry->value.as_table();
  }
  return found;
}

}  // namespace vell::toml
