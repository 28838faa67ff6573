// The date codec: the calendar text form with its failure reasons, and the
// TOML side that accepts local dates and "YYYY-MM-DD" strings.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "toml/codec.hpp"
#include "toml/date.hpp"
#include "util/date.hpp"

namespace date_fixture {

// One optional date, as every date key of the records is.
struct Holder {
  std::optional<vell::util::Date> baselined_at;
  bool operator==(const Holder&) const = default;
};

// The codec finds this function by argument-dependent lookup: Holder is a template argument of
// Tag, so its namespace is searched. It has to stay in the same namespace as Holder.
const vell::toml::RecordDescription<Holder>& describe(vell::toml::Tag<Holder>) {
  // A document without the key leaves the optional empty, and an empty optional writes no key. The
  // last test relies on both.
  static const auto d = vell::toml::RecordBuilder<Holder>("Holder")
                            .defaulted("baselined_at", &Holder::baselined_at, vell::toml::date(),
                                       {.written = vell::toml::Written::kPresent})
                            .build();
  return d;
}

}  // namespace date_fixture

namespace vell::toml {
namespace {

using util::Date;
using util::DateParseError;

// Each case sets exactly one of `date` and `error`. The loop branches on `date` and dereferences
// `error` when it is empty.
struct ParseCase {
  const char* text;
  std::optional<Date> date;             // when it parses
  std::optional<DateParseError> error;  // when it does not
};

// Whitespace may come before a number but not before a hyphen, so "2024- 1- 5" parses and "2024
// -01-15" does not. Month and day may have one digit, and a short year is taken literally: "24" is
// the year 24, not 2024.
TEST(DateCodec, ParsesTheDayPattern) {
  // An unsigned year takes at most four digits, so "20245-01-01" fails at the fifth digit, where a
  // hyphen is due, while "+12345-06-30" parses because of its sign. The day takes at most two, so
  // "2024-01-155" reads day 15 and leaves "5" as trailing input. A year with far too many digits
  // must report out of range and not wrap round to some valid number.
  const ParseCase cases[] = {
      {"2024-01-15", Date{2024, 1, 15}, std::nullopt},
      {"2024-1-5", Date{2024, 1, 5}, std::nullopt},
      {"2024- 1- 5", Date{2024, 1, 5}, std::nullopt},
      {" 2024-01-15", Date{2024, 1, 15}, std::nullopt},
      {"\t 2024-01-15", Date{2024, 1, 15}, std::nullopt},
      {"24-01-15", Date{24, 1, 15}, std::nullopt},
      {"0-01-01", Date{0, 1, 1}, std::nullopt},
      {"+2024-01-15", Date{2024, 1, 15}, std::nullopt},
      {"-0044-03-15", Date{-44, 3, 15}, std::nullopt},
      {"+12345-06-30", Date{12345, 6, 30}, std::nullopt},
      {"2024-02-29", Date{2024, 2, 29}, std::nullopt},
      {"2000-02-29", Date{2000, 2, 29}, std::nullopt},
      {"2024 -01-15", std::nullopt, DateParseError::kInvalidCharacters},
      {"2024/01/15", std::nullopt, DateParseError::kInvalidCharacters},
      {"20245-01-01", std::nullopt, DateParseError::kInvalidCharacters},
      {"x2024-01-01", std::nullopt, DateParseError::kInvalidCharacters},
      {"2024-x1-01", std::nullopt, DateParseError::kInvalidCharacters},
      {"+-1-01-01", std::nullopt, DateParseError::kInvalidCharacters},
      {"2024-01-15 ", std::nullopt, DateParseError::kTrailingInput},
      {"2024-01-15T10:00:00", std::nullopt, DateParseError::kTrailingInput},
      {"2024-01-155", std::nullopt, DateParseError::kTrailingInput},
      {"2023-02-29", std::nullopt, DateParseError::kOutOfRange},
      {"1900-02-29", std::nullopt, DateParseError::kOutOfRange},
      {"2024-13-01", std::nullopt, DateParseError::kOutOfRange},
      {"2024-04-31", std::nullopt, DateParseError::kOutOfRange},
      {"2024-00-10", std::nullopt, DateParseError::kOutOfRange},
      {"2024-01-00", std::nullopt, DateParseError::kOutOfRange},
      {"+1000000-01-01", std::nullopt, DateParseError::kOutOfRange},
      {"-99999999999999999999999-01-01", std::nullopt, DateParseError::kOutOfRange},
      {"", std::nullopt, DateParseError::kPrematureEnd},
      {"   ", std::nullopt, DateParseError::kPrematureEnd},
      {"2024", std::nullopt, DateParseError::kPrematureEnd},
      {"2024-01", std::nullopt, DateParseError::kPrematureEnd},
      {"2024-01-", std::nullopt, DateParseError::kPrematureEnd},
      {"+", std::nullopt, DateParseError::kPrematureEnd},
  };
  for (const ParseCase& c : cases) {
    auto parsed = util::parse_date(c.text);
    if (c.date) {
      ASSERT_TRUE(parsed.has_value()) << c.text;
      EXPECT_EQ(*parsed, *c.date) << c.text;
    } else {
      ASSERT_FALSE(parsed.has_value()) << c.text;
      EXPECT_EQ(parsed.error(), *c.error) << c.text;
    }
  }
}

// These texts are also the endings of the "invalid date" messages checked further down, so a
// change of wording affects both tests.
TEST(DateCodec, ReasonTexts) {
  EXPECT_EQ(util::date_parse_reason(DateParseError::kOutOfRange), "input is out of range");
  EXPECT_EQ(util::date_parse_reason(DateParseError::kInvalidCharacters),
            "input contains invalid characters");
  EXPECT_EQ(util::date_parse_reason(DateParseError::kPrematureEnd), "premature end of input");
  EXPECT_EQ(util::date_parse_reason(DateParseError::kTrailingInput), "trailing input");
}

// Years 0 to 9999 get four digits and no sign. Later years need the plus, since the parser stops
// an unsigned year at four digits: 10000 is written "+10000" and can be read back. Negative years
// are padded after the sign, so -1 becomes "-0001".
TEST(DateCodec, FormatsWithPaddingAndSign) {
  EXPECT_EQ(util::format_date({2024, 1, 5}), "2024-01-05");
  EXPECT_EQ(util::format_date({24, 1, 15}), "0024-01-15");
  EXPECT_EQ(util::format_date({0, 12, 31}), "0000-12-31");
  EXPECT_EQ(util::format_date({9999, 12, 31}), "9999-12-31");
  EXPECT_EQ(util::format_date({10000, 1, 1}), "+10000-01-01");
  EXPECT_EQ(util::format_date({-1, 1, 1}), "-0001-01-01");
  EXPECT_EQ(util::format_date({-12345, 1, 1}), "-12345-01-01");
}

// The Gregorian rule is applied to year 0 and to negative years too. -4 is a leap year, while -100
// is not, being divisible by 100 but not by 400.
TEST(DateCodec, Calendar) {
  EXPECT_TRUE(util::is_leap_year(2024));
  EXPECT_TRUE(util::is_leap_year(2000));
  EXPECT_TRUE(util::is_leap_year(0));
  EXPECT_TRUE(util::is_leap_year(-4));
  EXPECT_FALSE(util::is_leap_year(1900));
  EXPECT_FALSE(util::is_leap_year(-100));
  EXPECT_FALSE(util::is_leap_year(2023));
  EXPECT_EQ(util::days_in_month(2024, 2), 29);
  EXPECT_EQ(util::days_in_month(2023, 2), 28);
  EXPECT_EQ(util::days_in_month(2023, 4), 30);
  // A month outside the calendar has 0 days, so no day number can be valid in it.
  EXPECT_EQ(util::days_in_month(2023, 13), 0);
  EXPECT_EQ(util::make_date(2023, 2, 29), std::nullopt);
  EXPECT_EQ(util::make_date(util::kMaxDateYear + 1, 1, 1), std::nullopt);
}

// Reads `value` (TOML text) as a date key.
util::Expected<Date, Error> read_value_text(const std::string& value) {
  // `value` has to be valid TOML by itself, because the cases are about what read_date refuses and
  // not about syntax errors.
  auto parsed = parse("d = " + value + "\n");
  EXPECT_TRUE(parsed.has_value()) << value;
  return read_date(*parsed->table().find("d"));
}

// Failures fall into three groups. A string that is no date is quoted with the calendar reason. A
// date-time of another kind is shown in a normal form and not as typed: `2024-01-15 10:00:00.250`
// appears with a `T` and as `.25`. Values of other types, including the bare integer 2024, share
// one fixed message.
TEST(DateCodec, TomlValues) {
  const struct {
    const char* value;
    const char* message;  // empty when it reads as 2024-02-29
  } cases[] = {
      {"2024-02-29", ""},
      {"\"2024-02-29\"", ""},
      {"'2024-2-29'", ""},
      {"\"2024-13-01\"", "invalid date `2024-13-01`: input is out of range"},
      {"\"2024-04-31\"", "invalid date `2024-04-31`: input is out of range"},
      {"\"2024 -01-15\"", "invalid date `2024 -01-15`: input contains invalid characters"},
      {"\"2024-01-15 \"", "invalid date `2024-01-15 `: trailing input"},
      {"\"2024-01-15T10:00:00\"", "invalid date `2024-01-15T10:00:00`: trailing input"},
      {"\"\"", "invalid date ``: premature end of input"},
      {"\"2024-01\"", "invalid date `2024-01`: premature end of input"},
      {"2024-01-15T10:00:00", "expected a date, found `2024-01-15T10:00:00`"},
      {"2024-01-15 10:00:00.250", "expected a date, found `2024-01-15T10:00:00.25`"},
      {"10:00:00", "expected a date, found `10:00:00`"},
      {"2024-01-15T10:00:00Z", "expected a date, found `2024-01-15T10:00:00Z`"},
      {"2024-01-15T10:00:00-05:30", "expected a date, found `2024-01-15T10:00:00-05:30`"},
      {"2024", "data did not match any variant of untagged enum Raw"},
      {"true", "data did not match any variant of untagged enum Raw"},
      {"2024.5", "data did not match any variant of untagged enum Raw"},
      {"[2024, 1, 5]", "data did not match any variant of untagged enum Raw"},
      {"{ year = 2024 }", "data did not match any variant of untagged enum Raw"},
  };
  for (const auto& c : cases) {
    auto read = read_value_text(c.value);
    // An empty message marks a success, and all such cases spell the same day, so a single
    // expected date serves them.
    if (*c.message == '\0') {
      ASSERT_TRUE(read.has_value()) << c.value << ": " << read.error().message;
      EXPECT_EQ(*read, (Date{2024, 2, 29}));
    } else {
      ASSERT_FALSE(read.has_value()) << c.value;
      EXPECT_EQ(read.error().message, c.message);
      EXPECT_FALSE(read.error().span.has_value()) << "the record places date errors";
    }
  }
}

// The input form is not remembered. A bare TOML date and the unpadded string "2024-2-29" give the
// same Date, so both come back as the padded, quoted text in TOML and in JSON.
TEST(DateCodec, BothFormsWriteBackAsTheQuotedString) {
  for (const char* text : {"baselined_at = 2024-02-29\n", "baselined_at = \"2024-2-29\"\n"}) {
    auto read = read_document<date_fixture::Holder>(text);
    ASSERT_TRUE(read.has_value()) << read.error().render();
    EXPECT_EQ(write_document(*read), "baselined_at = \"2024-02-29\"\n");
    util::JsonWriter json;
    write_json(*read, json);
    EXPECT_EQ(json.finish().value(), "{\n  \"baselined_at\": \"2024-02-29\"\n}");
  }
  // An absent date is written nowhere.
  EXPECT_EQ(write_document(date_fixture::Holder{}), "");
  // JSON leaves the member out too, giving an empty object and not a null.
  util::JsonWriter json;
  write_json(date_fixture::Holder{}, json);
  EXPECT_EQ(json.finish().value(), "{}");
}

}  // namespace
}  // namespace vell::toml
