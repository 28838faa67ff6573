/*
 * Turns a TOML value into a calendar date and back, reducing native dates and strings to text so
 * that one parser judges both.
 */
#include "toml/date.hpp"

#include "toml/inline.hpp"

namespace vell::toml {

util::Expected<util::Date, Error> read_date(const Value& value) {
  std::string text;
  if (const DateTime* date_time = value.as_date_time()) {
    // Times and date-times share this value type, so the kind is checked before any text is
    // parsed.
    if (date_time->kind != DateTimeKind::kLocalDate) {
      return util::unexpected(
          Error::at("expected a date, found `" + date_time_text(*date_time) + "`"));
    }
    text = date_time_text(*date_time);
  } else if (const String* string = value.as_string()) {
    text = string->text;
  } else {
    return util::unexpected(Error::at("data did not match any variant of untagged enum Raw"));
  }
  // A native date passes through the same check as a string.
  auto date = util::parse_date(text);
  if (!date) {
    return util::unexpected(Error::at("invalid date `" + text +
                                      "`: " + std::string(util::date_parse_reason(date.error()))));
  }
  return *date;
}

std::string date_text(const util::Date& date) { return util::format_date(date); }

}  // namespace vell::toml
