/*
 * Turns the text at a cursor into an integer, float or date-time value. The entry point looks
 * ahead at up to five characters without consuming them and then commits to the date, time or
 * number path. The chosen path moves the cursor forward as it matches; a mismatch is recorded
 * through the cursor and passed up as false, with no second path tried. The output is assigned
 * only after the literal has been checked to its end, so a failed read leaves it as it was.
 */
#include "toml/lex_scalar.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include "util/date.hpp"

namespace vell::toml::detail {
namespace {

bool is_hex_digit(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool is_octal_digit(char c) { return c >= '0' && c <= '7'; }
bool is_binary_digit(char c) { return c == '0' || c == '1'; }
bool is_alnum(char c) { return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Digits with single underscores between them; appends the digits to `digits`.
bool scan_digits(Cursor& c, bool (*valid)(char), std::string& digits) {
  // Rejects an empty run and a leading underscore, so "0x" and "0x_1" both fail here.
  if (!valid(c.peek())) return c.fail_here("expected a digit");
  for (;;) {
    const char ch = c.peek();
    if (valid(ch)) {
      digits += ch;
      c.advance();
    } else if (ch == '_') {
      // Looking one character past the underscore rules out doubled and trailing ones: "1_000"
      // yields "1000", while "1__0" fails at its first underscore.
      if (!valid(c.peek(1))) return c.fail_here("an underscore must stand between two digits");
      c.advance();
    } else {
      return true;
    }
  }
}

// A literal must not run on into letters, digits or punctuation that could
// have been meant as part of it.
bool check_end(Cursor& c, std::size_t start, const char* what) {
  const char ch = c.peek();
  if (is_alnum(ch) || ch == '_' || ch == '.' || ch == ':' || ch == '+' || ch == '-') {
    return c.fail(std::string("invalid ") + what, Span{start, c.pos() + 1});
  }
  return true;
}

// Reads exactly `count` digits. On failure the cursor stays on the character that did not match,
// and callers use that position to end their error span.
bool fixed_digits(Cursor& c, std::size_t count, int& out) {
  out = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (!is_digit(c.peek())) return false;
    out = out * 10 + (c.peek() - '0');
    c.advance();
  }
  return true;
}

bool take(Cursor& c, char expected) {
  if (c.peek() != expected) return false;
  c.advance();
  return true;
}

// Leaves the end of the literal unchecked because an offset may follow, so callers run check_end
// themselves. The fraction is added to the fields of `time`, which therefore has to be a fresh
// one.
bool lex_time(Cursor& c, std::size_t start, LocalTime& time) {
  if (!fixed_digits(c, 2, time.hour) || !take(c, ':') || !fixed_digits(c, 2, time.minute) ||
      !take(c, ':') || !fixed_digits(c, 2, time.second)) {
    return c.fail("invalid time: expected HH:MM:SS", Span{start, c.pos() + 1});
  }
  // Two plain digits cannot be negative, so upper bounds suffice. A second of 60 is rejected.
  if (time.hour > 23 || time.minute > 59 || time.second > 59) {
    return c.fail("invalid time", Span{start, c.pos()});
  }
  if (c.peek() == '.') {
    c.advance();
    if (!is_digit(c.peek())) return c.fail_here("expected a digit after the decimal point");
    // The first fraction digit is worth 100,000,000 ns, so ".25" gives 200,000,000 + 50,000,000.
    // After nine digits the scale reaches 0, and the sum stays within 999,999,999.
    std::uint32_t scale = 100000000;
    while (is_digit(c.peek())) {
      time.nanosecond += static_cast<std::uint32_t>(c.peek() - '0') * scale;
      scale /= 10;  // digits past nanoseconds add nothing
      ++time.fraction_digits;
      c.advance();
    }
  }
  return true;
}

// A missing offset counts as success and leaves `out.kind` alone, so the caller must set the local
// kind before calling.
bool lex_offset(Cursor& c, DateTime& out) {
  const char ch = c.peek();
  if (ch == 'Z' || ch == 'z') {
    c.advance();
    out.kind = DateTimeKind::kOffsetDateTime;
    out.zulu = true;
    return true;
  }
  if (ch != '+' && ch != '-') return true;
  const std::size_t start = c.pos();
  c.advance();
  int hours = 0;
  int minutes = 0;
  if (!fixed_digits(c, 2, hours) || !take(c, ':') || !fixed_digits(c, 2, minutes)) {
    return c.fail("invalid time offset: expected +HH:MM or -HH:MM", Span{start, c.pos() + 1});
  }
  if (hours > 23 || minutes > 59) return c.fail("invalid time offset", Span{start, c.pos()});
  out.kind = DateTimeKind::kOffsetDateTime;
  // The sign applies to the whole sum: "-05:30" gives -(5 * 60 + 30) = -330. "+00:00" and "Z" both
  // mean zero minutes and differ in `zulu`.
  out.offset_minutes = (ch == '-' ? -1 : 1) * (hours * 60 + minutes);
  return true;
}

bool lex_date_time(Cursor& c, Value::Data& out) {
  const std::size_t start = c.pos();
  DateTime dt;
  LocalDate& date = dt.date;
  if (!fixed_digits(c, 4, date.year) || !take(c, '-') || !fixed_digits(c, 2, date.month) ||
      !take(c, '-') || !fixed_digits(c, 2, date.day)) {
    return c.fail("invalid date: expected YYYY-MM-DD", Span{start, c.pos() + 1});
  }
  // A month outside 1 to 12 has no days, so no day fits it.
  if (date.day < 1 || date.day > util::days_in_month(date.year, date.month)) {
    return c.fail("invalid date", Span{start, c.pos()});
  }
  dt.kind = DateTimeKind::kLocalDate;
  const char sep = c.peek();
  // A space after a date may just as well lead to a comment, so it counts as a separator only when
  // two digits and a colon follow. Otherwise the value stays a plain date and the space is left
  // unread.
  const bool spaced_time =
      sep == ' ' && is_digit(c.peek(1)) && is_digit(c.peek(2)) && c.peek(3) == ':';
  if (sep == 'T' || sep == 't' || spaced_time) {
    c.advance();
    if (!lex_time(c, start, dt.time)) return false;
    dt.kind = DateTimeKind::kLocalDateTime;
    if (!lex_offset(c, dt)) return false;
  }
  if (!check_end(c, start, "date-time")) return false;
  out = dt;
  return true;
}

// Parses the decimal exponent digits with saturation, so huge exponents stay comparable.
long long saturated(const std::string& digits) {
  long long value = 0;
  for (char ch : digits) {
    value = value * 10 + (ch - '0');
    // Stopping here keeps the next step small: the value before multiplying is at most 1,000,000,
    // so it cannot exceed 10,000,009. An empty exponent gives 0.
    if (value > 1000000) return 1000000;
  }
  return value;
}

// Rebuilds the literal from its scanned parts, without underscores or plus signs, because
// from_chars accepts neither an underscore nor a leading plus. "+1_000.5e+3" becomes "1000.5e3".
bool lex_float_value(Cursor& c, std::size_t start, bool negative, const std::string& whole,
                     const std::string& fraction, bool exponent_negative,
                     const std::string& exponent, Value::Data& out) {
  std::string buffer;
  // The extra 4 covers a minus sign, the point and "e-".
  buffer.reserve(whole.size() + fraction.size() + exponent.size() + 4);
  if (negative) buffer += '-';
  buffer += whole;
  if (!fraction.empty()) buffer += '.' + fraction;
  if (!exponent.empty()) buffer += (exponent_negative ? "e-" : "e") + exponent;
  double value = 0.0;
  const auto result = std::from_chars(buffer.data(), buffer.data() + buffer.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    // from_chars reports overflow and underflow alike; the magnitude tells them apart. An
    // overflow reads as infinity: the document is valid TOML, and the record reader, which
    // sees that no "inf" was written, reports it where a record wants the value.
    long long magnitude = 0;
    // `magnitude` places the first nonzero digit relative to the decimal point: 3 for "123", -2
    // for "0.001". Adding the exponent gives a power whose sign separates huge from tiny: "1e400"
    // gives 401 and becomes infinity, "0.001e-400" gives -402 and becomes zero.
    const auto first = whole.find_first_not_of('0');
    if (first != std::string::npos) {
      magnitude = static_cast<long long>(whole.size() - first);
    } else {
      const auto nonzero = fraction.find_first_not_of('0');
      // With no nonzero digit the value is zero whatever the exponent. The -1000000 offsets the
      // largest saturated exponent, so the power never rises above 0.
      magnitude = nonzero == std::string::npos ? -1000000 : -static_cast<long long>(nonzero);
    }
    const long long power = magnitude + (exponent_negative ? -1 : 1) * saturated(exponent);
    value = power > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    if (negative) value = -value;
  } else if (result.ec != std::errc() || result.ptr != buffer.data() + buffer.size()) {
    return c.fail("invalid float", Span{start, c.pos()});
  }
  out = Float{value};
  return true;
}

bool lex_number(Cursor& c, Value::Data& out) {
  const std::size_t start = c.pos();
  bool negative = false;
  const bool signed_literal = c.peek() == '+' || c.peek() == '-';
  if (signed_literal) {
    negative = c.peek() == '-';
    c.advance();
  }
  if (c.starts_with("inf") || c.starts_with("nan")) {
    const bool inf = c.peek() == 'i';
    c.advance(3);
    // Catches longer words such as "infinity", which share the first three letters.
    if (!check_end(c, start, "float")) return false;
    const double magnitude =
        inf ? std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
    out = Float{negative ? -magnitude : magnitude};
    return true;
  }
  Integer integer;
  integer.negative = negative;
  // Prefixes are lower case and take no sign. "+0x1" and "0X1" fall through to the decimal path,
  // which reads the "0" and then fails in check_end on the letter.
  if (!signed_literal && c.peek() == '0' &&
      (c.peek(1) == 'x' || c.peek(1) == 'o' || c.peek(1) == 'b')) {
    const char prefix = c.peek(1);
    c.advance(2);
    bool (*valid)(char) = prefix == 'x'   ? is_hex_digit
                          : prefix == 'o' ? is_octal_digit
                                          : is_binary_digit;
    integer.radix = prefix == 'x'   ? IntegerRadix::kHexadecimal
                    : prefix == 'o' ? IntegerRadix::kOctal
                                    : IntegerRadix::kBinary;
    // scan_digits stops quietly at a digit outside the radix, and check_end turns that into an
    // error: "0b12" stops at the "2". Leading zeros are fine here, as the test against them comes
    // later.
    if (!scan_digits(c, valid, integer.digits) || !check_end(c, start, "integer")) return false;
    integer.literal = std::string(c.text().substr(start, c.pos() - start));
    out = std::move(integer);
    return true;
  }
  if (!is_digit(c.peek())) return c.fail_here("expected a number");
  // Lets "0", "0.5" and "0e3" through but stops "01" and "0_1", also after a sign.
  if (c.peek() == '0' && (is_digit(c.peek(1)) || c.peek(1) == '_')) {
    return c.fail("leading zeros are not allowed", Span{c.pos(), c.pos() + 2});
  }
  // These digits serve as the whole part if a point or exponent turns the literal into a float.
  if (!scan_digits(c, is_digit, integer.digits)) return false;
  std::string fraction;
  std::string exponent;
  bool exponent_negative = false;
  bool is_float = false;
  if (c.peek() == '.') {
    c.advance();
    if (!is_digit(c.peek())) return c.fail_here("expected a digit after the decimal point");
    if (!scan_digits(c, is_digit, fraction)) return false;
    is_float = true;
  }
  if (c.peek() == 'e' || c.peek() == 'E') {
    c.advance();
    if (c.peek() == '+' || c.peek() == '-') {
      exponent_negative = c.peek() == '-';
      c.advance();
    }
    // The leading zero rule does not reach the exponent, so "1e06" is accepted.
    if (!is_digit(c.peek())) return c.fail_here("expected a digit in the exponent");
    if (!scan_digits(c, is_digit, exponent)) return false;
    is_float = true;
  }
  if (!check_end(c, start, is_float ? "float" : "integer")) return false;
  if (is_float) {
    return lex_float_value(c, start, negative, integer.digits, fraction, exponent_negative,
                           exponent, out);
  }
  // `literal` keeps the sign and underscores as written, while `digits` holds the bare digits. No
  // range is checked here, so an integer too large for 64 bits still reads successfully.
  integer.literal = std::string(c.text().substr(start, c.pos() - start));
  out = std::move(integer);
  return true;
}

}  // namespace

bool lex_scalar(Cursor& cursor, Value::Data& out) {
  const bool four_digits = is_digit(cursor.peek()) && is_digit(cursor.peek(1)) &&
                           is_digit(cursor.peek(2)) && is_digit(cursor.peek(3));
  // No valid number has a "-" straight after its digits, so committing to a date here loses
  // nothing.
  if (four_digits && cursor.peek(4) == '-') return lex_date_time(cursor, out);
  // Must come before lex_number, which would reject "07:32:00" for its leading zero.
  if (is_digit(cursor.peek()) && is_digit(cursor.peek(1)) && cursor.peek(2) == ':') {
    const std::size_t start = cursor.pos();
    DateTime dt;
    dt.kind = DateTimeKind::kLocalTime;
    if (!lex_time(cursor, start, dt.time) || !check_end(cursor, start, "time")) return false;
    out = dt;
    return true;
  }
  return lex_number(cursor, out);
}

}  // namespace vell::toml::detail
