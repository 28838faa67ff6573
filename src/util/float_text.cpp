/*
 * Writes a double as text in several forms that share one set of digits. `shortest_digits` splits
 * the scientific output of std::to_chars into sign, digits and power of ten, and `plain_layout`
 * joins them again without an exponent. The public functions handle infinities and NaN first,
 * because the digit splitting needs a finite value.
 */
#include "util/float_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace vell::util {
namespace {

// The shortest round-trip digits of a finite value: d1 d2 ... dn times
// 10^(exponent - n + 1), i.e. `exponent` is the power of ten of the first digit.
struct ShortestDigits {
  // Taken from the text and not from a comparison with zero, so -0.0 keeps its sign.
  bool negative = false;
  std::string digits;
  int exponent = 0;
};

ShortestDigits shortest_digits(double value) {
  char buffer[64];
  // The longest shortest form, such as -1.7976931348623157e+308, has 24 characters, so the buffer
  // cannot run out.
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  ShortestDigits out;
  if (!text.empty() && text.front() == '-') {
    out.negative = true;
    text.remove_prefix(1);
  }
  const std::size_t e = text.find('e');
  for (char c : text.substr(0, e)) {
    if (c != '.') out.digits.push_back(c);
  }
  std::string_view exponent_text = text.substr(e + 1);
  // std::from_chars accepts a leading "-" but not a "+".
  if (!exponent_text.empty() && exponent_text.front() == '+') exponent_text.remove_prefix(1);
  std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), out.exponent);
  return out;
}

// Lays the digits out without exponent; `whole_suffix` is appended when there is
// no fractional part.
std::string plain_layout(const ShortestDigits& d, std::string_view whole_suffix) {
  std::string out;
  if (d.negative) out.push_back('-');
  const auto count = static_cast<int>(d.digits.size());
  // 0.00125 has digits "125" and exponent -3: two zeros go between the point and the digits.
  if (d.exponent < 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-d.exponent - 1), '0');
    out += d.digits;
    return out;
  }
  const int integer_digits = d.exponent + 1;
  // 1200 has digits "12" and exponent 3, so two zeros fill up its four integer digits.
  if (count <= integer_digits) {
    out += d.digits;
    out.append(static_cast<std::size_t>(integer_digits - count), '0');
    out += whole_suffix;
  } else {
    // 12.5 has digits "125" and exponent 1, so the point goes after two digits.
    const auto split = static_cast<std::size_t>(integer_digits);
    out += d.digits.substr(0, split);
    out.push_back('.');
    out += d.digits.substr(split);
  }
  return out;
}

std::string non_finite(double value, std::string_view nan_text) {
  // NaN must be tested first: it compares false with 0 and would come out as "inf".
  if (std::isnan(value)) return std::string(nan_text);
  return value < 0 ? "-inf" : "inf";
}

}  // namespace

std::string float_to_toml(double value) {
  if (!std::isfinite(value)) return non_finite(value, "nan");
  return plain_layout(shortest_digits(value), ".0");
}

std::string float_to_description(double value) {
  if (!std::isfinite(value)) return non_finite(value, "NaN");
  return plain_layout(shortest_digits(value), ".0");
}

std::string float_to_plain_decimal(double value) {
  if (!std::isfinite(value)) return non_finite(value, "NaN");
  return plain_layout(shortest_digits(value), "");
}

std::optional<std::string> float_to_json(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  const ShortestDigits d = shortest_digits(value);
  // 1e15 is still written out as "1000000000000000.0", while 1e16 becomes "1e+16"; at the small
  // end 0.00001 is plain and the next power down is "1e-6".
  if (d.exponent >= -5 && d.exponent <= 15) return plain_layout(d, ".0");
  std::string out;
  if (d.negative) out.push_back('-');
  out.push_back(d.digits.front());
  if (d.digits.size() > 1) {
    out.push_back('.');
    out.append(d.digits, 1);
  }
  out += d.exponent < 0 ? "e-" : "e+";
  out += std::to_string(std::abs(d.exponent));
  return out;
}

}  // namespace vell::util
