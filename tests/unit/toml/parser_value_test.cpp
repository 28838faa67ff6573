// Scalar values: strings decoded, integers kept as written and classified on
// the i64 -> u64 -> i128 -> u128 ladder, floats, date-times.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "toml/parser.hpp"

namespace vell::toml {
namespace {

// Checks how the parser decodes TOML scalars, arrays and inline tables by comparing parsed values
// with hand-written expectations. `value_of` wraps a literal as `v = <literal>` plus a newline,
// parses it and returns the value under `v` by value, so the result outlives the local document. A
// parse failure is recorded with its rendered error and yields a default `Value`, because EXPECT
// does not leave the helper. The table tests therefore assert the kind of the value first and only
// then look inside it. Tests that need the text around a value call `parse` directly.
Value value_of(const std::string& literal) {
  auto document = parse("v = " + literal + "\n");
  EXPECT_TRUE(document) << literal << "\n" << (document ? "" : document.error().render());
  if (!document) return Value{};
  return *document->table().find("v");
}

TEST(ParserStrings, DecodeEachSyntax) {
  struct Case {
    const char* literal;
    const char* text;
    StringStyle style;
  };
  // The multi-line rows fix three rules. A newline straight after the opening quotes is dropped,
  // and CRLF in the body becomes LF. A backslash at the end of a line, even with blanks after it,
  // swallows whitespace and newlines up to the next visible character, so the three-line text
  // becomes `one two three`. Of five closing quotes, the first two belong to the text.
  const Case cases[] = {
      {R"("a\tb\n\"\\ \u00e9\U0001F600")", "a\tb\n\"\\ \xC3\xA9\xF0\x9F\x98\x80",
       StringStyle::kBasic},
      {R"('C:\path\n')", R"(C:\path\n)", StringStyle::kLiteral},
      {"\"\"\"\nfirst\nsecond\"\"\"", "first\nsecond", StringStyle::kMultilineBasic},
      {"\"\"\"\r\nfirst\r\nsecond\"\"\"", "first\nsecond", StringStyle::kMultilineBasic},
      {"\"\"\"one \\\n    two \\  \r\n\n  three\"\"\"", "one two three",
       StringStyle::kMultilineBasic},
      {"\"\"\"a \"\"quoted\"\" b\"\"\"\"\"", "a \"\"quoted\"\" b\"\"",
       StringStyle::kMultilineBasic},
      {"'''\n\\no escapes ''here'' '''''", "\\no escapes ''here'' ''",
       StringStyle::kMultilineLiteral},
      {"''''''", "", StringStyle::kMultilineLiteral},
      {"\"\"", "", StringStyle::kBasic},
      {"\"tab\there\"", "tab\there", StringStyle::kBasic},
  };
  for (const Case& c : cases) {
    const Value v = value_of(c.literal);
    // A wrong kind ends the whole test here, so the pointer-like result of `as_string()` is not
    // used for a value that is no string.
    ASSERT_TRUE(v.is_string()) << c.literal;
    EXPECT_EQ(v.as_string()->text, c.text) << c.literal;
    EXPECT_EQ(v.as_string()->style, c.style) << c.literal;
  }
}

TEST(ParserIntegers, KeepTheLiteralAndClassifyOnTheLadder) {
  struct Case {
    const char* literal;
    IntegerRadix radix;
    IntegerRange range;
    const char* decimal;
  };
  // The rows sit on both sides of the range limits. 2^63-1 is still i64 and 2^63 is u64; 2^64-1 is
  // u64 and 2^64 is i128. Negative values skip the unsigned steps: -2^63-1 goes straight to i128,
  // and -2^127-1 overflows although its magnitude would fit u128. Overflowing literals still parse
  // and still give their exact decimal text. Among the other bases, `0o0755` is 7*64 + 5*8 + 5 =
  // 493.
  const Case cases[] = {
      {"0", IntegerRadix::kDecimal, IntegerRange::kI64, "0"},
      {"-0", IntegerRadix::kDecimal, IntegerRange::kI64, "0"},
      {"+1_000", IntegerRadix::kDecimal, IntegerRange::kI64, "1000"},
      {"9223372036854775807", IntegerRadix::kDecimal, IntegerRange::kI64, "9223372036854775807"},
      {"-9223372036854775808", IntegerRadix::kDecimal, IntegerRange::kI64, "-9223372036854775808"},
      {"9223372036854775808", IntegerRadix::kDecimal, IntegerRange::kU64, "9223372036854775808"},
      {"18446744073709551615", IntegerRadix::kDecimal, IntegerRange::kU64, "18446744073709551615"},
      {"18446744073709551616", IntegerRadix::kDecimal, IntegerRange::kI128, "18446744073709551616"},
      {"-9223372036854775809", IntegerRadix::kDecimal, IntegerRange::kI128, "-9223372036854775809"},
      {"-170141183460469231731687303715884105728", IntegerRadix::kDecimal, IntegerRange::kI128,
       "-170141183460469231731687303715884105728"},
      {"-170141183460469231731687303715884105729", IntegerRadix::kDecimal, IntegerRange::kOverflow,
       "-170141183460469231731687303715884105729"},
      {"170141183460469231731687303715884105728", IntegerRadix::kDecimal, IntegerRange::kU128,
       "170141183460469231731687303715884105728"},
      {"340282366920938463463374607431768211455", IntegerRadix::kDecimal, IntegerRange::kU128,
       "340282366920938463463374607431768211455"},
      {"340282366920938463463374607431768211456", IntegerRadix::kDecimal, IntegerRange::kOverflow,
       "340282366920938463463374607431768211456"},
      {"0xDEAD_beef", IntegerRadix::kHexadecimal, IntegerRange::kI64, "3735928559"},
      {"0xffffffffffffffff", IntegerRadix::kHexadecimal, IntegerRange::kU64,
       "18446744073709551615"},
      {"0o0755", IntegerRadix::kOctal, IntegerRange::kI64, "493"},
      {"0b1_0000_0001", IntegerRadix::kBinary, IntegerRange::kI64, "257"},
  };
  for (const Case& c : cases) {
    const Value v = value_of(c.literal);
    ASSERT_TRUE(v.is_integer()) << c.literal;
    const Integer& i = *v.as_integer();
    // The stored literal must equal the input with its sign, underscores, base prefix and letter
    // case intact; the normalized form comes only from `to_decimal`, which turns `+1_000` into
    // `1000`.
    EXPECT_EQ(i.literal, c.literal);
    EXPECT_EQ(i.radix, c.radix) << c.literal;
    EXPECT_EQ(classify(i), c.range) << c.literal;
    EXPECT_EQ(to_decimal(i), c.decimal) << c.literal;
  }
}

TEST(ParserIntegers, ConversionsAgreeWithTheRange) {
  // The `Integer` is copied out because the `Value` that `value_of` returns is a temporary that
  // ends with this statement.
  const Integer max_i64 = *value_of("9223372036854775807").as_integer();
  EXPECT_EQ(to_i64(max_i64), INT64_MAX);
  EXPECT_EQ(to_u64(max_i64), static_cast<std::uint64_t>(INT64_MAX));

  // 2^64-1 classifies as u64, yet `to_i128` accepts it too: a conversion depends on whether the
  // value fits the target type, not on an exact match with the classified range.
  const Integer big = *value_of("18446744073709551615").as_integer();
  EXPECT_FALSE(to_i64(big).has_value());
  EXPECT_EQ(to_u64(big), UINT64_MAX);
  EXPECT_TRUE(to_i128(big).has_value());

  const Integer negative = *value_of("-5").as_integer();
  EXPECT_EQ(to_i64(negative), -5);
  EXPECT_FALSE(to_u64(negative).has_value());
  EXPECT_FALSE(to_u128(negative).has_value());
  // The minus sign alone does not rule out an unsigned result, since the value of `-0` is zero.
  EXPECT_EQ(to_u64(*value_of("-0").as_integer()), 0u);

  // The magnitude of this value is 2^127, one more than the largest i128, so it converts only with
  // its minus sign. The same digits without the sign are refused below.
  const Integer min_i128 = *value_of("-170141183460469231731687303715884105728").as_integer();
  ASSERT_TRUE(to_i128(min_i128).has_value());
  EXPECT_LT(*to_i128(min_i128), 0);
  EXPECT_FALSE(to_i128(*value_of("170141183460469231731687303715884105728").as_integer()));

  EXPECT_EQ(to_double(*value_of("0x10").as_integer()), 16.0);
  EXPECT_EQ(to_double(*value_of("-12_345").as_integer()), -12345.0);
  // Four hundred nines are close to 1e400, beyond the largest double of about 1.8e308, so the
  // conversion gives infinity.
  EXPECT_TRUE(std::isinf(to_double(*value_of(std::string(400, '9')).as_integer())));
}

TEST(ParserFloats, ReadValuesUnderflowToZeroAndSpecials) {
  struct Case {
    const char* literal;
    double value;
  };
  // Literals too small for a double become zero with the sign they were written with, and literals
  // too large become infinity; neither is a parse error. The exponent -9999999999999999 does not
  // fit 32 bits and must still end as plain zero. `-1.7976931348623159e308` lies just past the
  // largest finite double and rounds to minus infinity.
  const Case cases[] = {
      {"1.5", 1.5},
      {"-0.25e2", -25.0},
      {"6.626e-34", 6.626e-34},
      {"1_000.000_1", 1000.0001},
      {"1e308", 1e308},
      {"4.9e-324", 4.9e-324},
      {"1e-400", 0.0},
      {"-1e-400", -0.0},
      {"0.0000001e-9999999999999999", 0.0},
      {"1e400", HUGE_VAL},  // beyond the range: the record reader decides whether that is wrong
      {"-1.7976931348623159e308", -HUGE_VAL},
      {"+inf", HUGE_VAL},
      {"-inf", -HUGE_VAL},
      {"0e0", 0.0},
  };
  for (const Case& c : cases) {
    const Value v = value_of(c.literal);
    ASSERT_TRUE(v.is_float()) << c.literal;
    EXPECT_EQ(v.as_float()->value, c.value) << c.literal;
    // `==` treats 0.0 and -0.0 as equal, so only the sign bit tells the results of `1e-400` and
    // `-1e-400` apart.
    EXPECT_EQ(std::signbit(v.as_float()->value), std::signbit(c.value)) << c.literal;
  }
  // NaN is unequal to itself, so these literals cannot go through the table's equality check.
  EXPECT_TRUE(std::isnan(value_of("nan").as_float()->value));
  EXPECT_TRUE(std::signbit(value_of("-nan").as_float()->value));
}

TEST(ParserDateTimes, ReadTheFourKinds) {
  struct Case {
    const char* literal;
    DateTimeKind kind;
    LocalDate date;
    LocalTime time;
    int offset;
    // True for `Z` or `z`. The offset cannot show this by itself, because kinds without an offset
    // also hold 0.
    bool zulu;
  };
  // Offsets are signed minutes: `-07:30` is -(7*60 + 30) = -450. The fraction is held as
  // nanoseconds next to the number of digits written, so `.999999` gives 999999000 and 6. Digits
  // past the ninth are cut from the nanoseconds but still counted, so `.1234567891` gives
  // 123456789 and 10.
  const Case cases[] = {
      {"1979-05-27T07:32:00Z",
       DateTimeKind::kOffsetDateTime,
       {1979, 5, 27},
       {7, 32, 0, 0, 0, true},
       0,
       true},
      {"1979-05-27t07:32:00.999999z",
       DateTimeKind::kOffsetDateTime,
       {1979, 5, 27},
       {7, 32, 0, 999999000, 6, true},
       0,
       true},
      {"1979-05-27 00:32:00-07:30",
       DateTimeKind::kOffsetDateTime,
       {1979, 5, 27},
       {0, 32, 0, 0, 0, true},
       -450,
       false},
      {"2024-02-29T23:59:59.1234567891+01:00",
       DateTimeKind::kOffsetDateTime,
       {2024, 2, 29},
       {23, 59, 59, 123456789, 10, true},
       60,
       false},
      {"1979-05-27T07:32:00",
       DateTimeKind::kLocalDateTime,
       {1979, 5, 27},
       {7, 32, 0, 0, 0, true},
       0,
       false},
      {"2000-02-29", DateTimeKind::kLocalDate, {2000, 2, 29}, {}, 0, false},
      {"00:32:00.5", DateTimeKind::kLocalTime, {}, {0, 32, 0, 500000000, 1, true}, 0, false},
  };
  for (const Case& c : cases) {
    const Value v = value_of(c.literal);
    ASSERT_TRUE(v.is_date_time()) << c.literal;
    const DateTime& dt = *v.as_date_time();
    EXPECT_EQ(dt.kind, c.kind) << c.literal;
    EXPECT_EQ(dt.date, c.date) << c.literal;
    EXPECT_EQ(dt.time, c.time) << c.literal;
    EXPECT_EQ(dt.offset_minutes, c.offset) << c.literal;
    EXPECT_EQ(dt.zulu, c.zulu) << c.literal;
  }
}

TEST(ParserDateTimes, DateFollowedBySpaceAndCommentStaysADate) {
  // A space after a date can also lead into a time, as in `1979-05-27 00:32:00`, so the parser has
  // to see what follows the space before it settles the kind.
  const auto document = parse("d = 1979-05-27 # not a time\n");
  ASSERT_TRUE(document) << document.error().render();
  EXPECT_EQ(document->table().find("d")->as_date_time()->kind, DateTimeKind::kLocalDate);
}

TEST(ParserValues, BooleansArraysAndNesting) {
  EXPECT_EQ(*value_of("true").as_bool(), true);
  EXPECT_EQ(*value_of("false").as_bool(), false);
  // The trailing comma adds no element, hence four items, and the elements may differ in type.
  const Value mixed = value_of("[ 1, 'two', [3.0], {four = 4}, ]");
  ASSERT_TRUE(mixed.is_array());
  ASSERT_EQ(mixed.as_array()->items.size(), 4u);
  EXPECT_TRUE(mixed.as_array()->items[3].is_table());

  // Exactly `kMaxNesting` open brackets are still accepted, so the limit is inclusive.
  const std::string deepest = std::string(kMaxNesting, '[') + std::string(kMaxNesting, ']');
  EXPECT_TRUE(parse("a = " + deepest));
}

}  // namespace
}  // namespace vell::toml
