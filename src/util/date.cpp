/*
 * Reads, checks and prints calendar dates. parse_date drives a Scanner whose single position moves
 * only forward, so its calls must follow the pattern's order: year, dash, month, dash, day. The
 * first step to fail decides the error returned. The scanner yields plain numbers; make_date then
 * decides whether they name a real day, and format_date writes a year so that parse_date can read
 * it back.
 */
#include "util/date.hpp"

#include <cstdlib>
#include <ctime>

namespace vell::util {
namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A cursor over the text that reads the numbers of the pattern one by one.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  void skip_blanks() {
    while (pos_ < text_.size() && is_blank(text_[pos_])) ++pos_;
  }

  bool at_end() const { return pos_ >= text_.size(); }

  // Reads between 1 and max_digits digits (max_digits 0: any number of them).
  Expected<std::int64_t, DateParseError> number(std::size_t max_digits) {
    if (at_end()) return unexpected(DateParseError::kPrematureEnd);
    if (!is_digit(text_[pos_])) return unexpected(DateParseError::kInvalidCharacters);
    std::int64_t value = 0;
    bool too_large = false;
    std::size_t count = 0;
    while (pos_ < text_.size() && is_digit(text_[pos_]) &&
           (max_digits == 0 || count < max_digits)) {
      // The limit leaves room for one more digit of up to 9, so the line below cannot overflow.
      // Once past it, value stops growing but the digits are still consumed, and the whole run is
      // reported as out of range.
      if (value > (INT64_MAX - 9) / 10) too_large = true;
      if (!too_large) value = value * 10 + (text_[pos_] - '0');
      ++pos_;
      ++count;
    }
    if (too_large) return unexpected(DateParseError::kOutOfRange);
    return value;
  }

  Expected<std::int64_t, DateParseError> year() {
    skip_blanks();
    if (at_end()) return unexpected(DateParseError::kPrematureEnd);
    const char sign = text_[pos_];
    if (sign == '+' || sign == '-') {
      ++pos_;
      auto magnitude = number(0);
      if (!magnitude) return magnitude;
      return sign == '-' ? -*magnitude : *magnitude;
    }
    // Without a sign the fifth digit is left for dash() to refuse: "12024-01-01" yields 1202 and
    // then fails at '4' with kInvalidCharacters, while "+12024-01-01" is read whole.
    return number(4);
  }

  Expected<std::int64_t, DateParseError> two_digits() {
    skip_blanks();
    return number(2);
  }

  Expected<void, DateParseError> dash() {
    if (at_end()) return unexpected(DateParseError::kPrematureEnd);
    // No blanks are skipped here, so "2024 -01-01" fails although "2024- 01-01" parses.
    if (text_[pos_] != '-') return unexpected(DateParseError::kInvalidCharacters);
    ++pos_;
    return {};
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// Expects value to be non-negative: a minus sign would count towards the width and land after the
// zeros.
void append_padded(std::string& out, std::int64_t value, std::size_t width) {
  std::string digits = std::to_string(value);
  if (digits.size() < width) out.append(width - digits.size(), '0');
  out += digits;
}

}  // namespace

std::string_view date_parse_reason(DateParseError error) {
  switch (error) {
    case DateParseError::kOutOfRange:
      return "input is out of range";
    case DateParseError::kInvalidCharacters:
      return "input contains invalid characters";
    case DateParseError::kPrematureEnd:
      return "premature end of input";
    case DateParseError::kTrailingInput:
      return "trailing input";
  }
  return "input is out of range";
}

bool is_leap_year(std::int32_t year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int days_in_month(std::int32_t year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  if (month == 2 && is_leap_year(year)) return 29;
  return kDays[month - 1];
}

std::optional<Date> make_date(std::int64_t year, int month, int day) {
  if (year < kMinDateYear || year > kMaxDateYear) return std::nullopt;
  const auto y = static_cast<std::int32_t>(year);
  // A month outside 1 to 12 has 0 days, so this one test refuses it whatever the day.
  if (day < 1 || day > days_in_month(y, month)) return std::nullopt;
  return Date{y, static_cast<std::uint8_t>(month), static_cast<std::uint8_t>(day)};
}

Expected<Date, DateParseError> parse_date(std::string_view text) {
  Scanner scan(text);
  auto year = scan.year();
  if (!year) return unexpected(year.error());
  if (auto dash = scan.dash(); !dash) return unexpected(dash.error());
  auto month = scan.two_digits();
  if (!month) return unexpected(month.error());
  // Month and day are range-checked as soon as they are read, the day against
  // its month only once the whole text is known to fit the pattern.
  if (*month < 1 || *month > 12) return unexpected(DateParseError::kOutOfRange);
  if (auto dash = scan.dash(); !dash) return unexpected(dash.error());
  auto day = scan.two_digits();
  if (!day) return unexpected(day.error());
  if (*day < 1 || *day > 31) return unexpected(DateParseError::kOutOfRange);
  if (!scan.at_end()) return unexpected(DateParseError::kTrailingInput);
  // 2023-02-30 gets this far and is refused here, as is a year beyond the limits; the year stays
  // 64 bits wide until make_date has checked it.
  auto date = make_date(*year, static_cast<int>(*month), static_cast<int>(*day));
  if (!date) return unexpected(DateParseError::kOutOfRange);
  return *date;
}

std::string format_date(const Date& date) {
  std::string out;
  // A year of five or more digits needs its sign, since parse_date takes at most four without one:
  // 10000 gives "+10000", -5 gives "-0005".
  if (date.year < 0 || date.year > 9999) out += date.year < 0 ? '-' : '+';
  append_padded(out, std::abs(static_cast<std::int64_t>(date.year)), 4);
  out += '-';
  append_padded(out, date.month, 2);
  out += '-';
  append_padded(out, date.day, 2);
  return out;
}

Date local_today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);  // the reentrant form: commands may run on several threads
  // tm_year counts from 1900 and tm_mon from 0: March 2024 arrives as 124 and 2.
  return Date{static_cast<std::int32_t>(local.tm_year + 1900),
              static_cast<std::uint8_t>(local.tm_mon + 1), static_cast<std::uint8_t>(local.tm_mday)};
}

}  // namespace vell::util
