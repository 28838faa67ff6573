#pragma once
// Calendar dates of the proleptic Gregorian calendar, without time of day or
// zone, and their "YYYY-MM-DD" text form.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/expected.hpp"

namespace vell::util {

/// One day of the proleptic Gregorian calendar.
struct Date {
  std::int32_t year = 1970;
  std::uint8_t month = 1;
  std::uint8_t day = 1;

  friend auto operator<=>(const Date&, const Date&) = default;
};

/// Smallest and largest year a Date may hold.
inline constexpr std::int32_t kMinDateYear = -999999;
inline constexpr std::int32_t kMaxDateYear = 999999;

/// Why a text is not a date; date_parse_reason() gives the user-facing text.
enum class DateParseError {
  kOutOfRange,
  kInvalidCharacters,
  kPrematureEnd,
  kTrailingInput,
};

/// The reason text of a parse failure, e.g. "input is out of range".
std::string_view date_parse_reason(DateParseError error);

/// True for leap years by the Gregorian rule (year 0 is one).
bool is_leap_year(std::int32_t year);

/// Number of days of a month (1 to 12) in a year; 0 for a month outside 1 to 12.
int days_in_month(std::int32_t year, int month);

/// The date, when year, month and day name a day in the supported range.
std::optional<Date> make_date(std::int64_t year, int month, int day);

/// Parses year "-" month "-" day: blanks before each number, a year of one to four digits or a
/// signed year, a month and a day of one or two digits, nothing after.
Expected<Date, DateParseError> parse_date(std::string_view text);

/// "YYYY-MM-DD"; a year outside 0 to 9999 gets its sign and at least four digits.
std::string format_date(const Date& date);

/// Today in the local time zone.
Date local_today();

}  // namespace vell::util
