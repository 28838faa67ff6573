// Inline forms: string styles, key quoting, floats, date-times, arrays and
// inline tables, in both array layouts.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>

#include "toml/inline.hpp"
#include "toml/parser.hpp"

namespace vell::toml {
namespace {

// Pins the exact text produced for strings, keys, floats, date-times, arrays and inline tables.
// `TextCase` pairs an input with its expected output and serves the string, key and date-time
// tests. The string and key tests also parse the produced text and compare it with the input, so a
// style that looks right but reads differently fails. A last test does the same for pseudo-random
// texts, without fixed expectations.
struct TextCase {
  const char* text;
  const char* written;
};

TEST(WriterInline, StringStyles) {
  // Double quotes are the default, and single quotes save escaping when the text has quotes or
  // backslashes but no apostrophe. Texts with line breaks use the triple forms. Because a newline
  // after the opening delimiter is dropped on reading, a text that itself starts with one is
  // written with two. A carriage return is written as `\r`, since a raw CRLF would read back as
  // LF. In a run of three quotes the third is escaped, so the run cannot close the string.
  const TextCase cases[] = {
      {"abc", "\"abc\""},
      {"", "\"\""},
      {"é ü", "\"é ü\""},
      {"a\tb", "\"a\\tb\""},
      {"it's", "\"it's\""},
      {"say \"hi\"", "'say \"hi\"'"},
      {"C:\\path", "'C:\\path'"},
      {"it's \"x\"", "\"\"\"it's \"x\"\"\"\""},
      {"it's \"\"", "\"\"\"it's \"\"\"\"\""},
      {"line1\nline2", "\"\"\"\nline1\nline2\"\"\""},
      {"\nstarts with a newline", "\"\"\"\n\nstarts with a newline\"\"\""},
      {"a\\b\nc", "'''\na\\b\nc'''"},
      {"it's\\\n", "'''\nit's\\\n'''"},
      {"a\\\nb''", "'''\na\\\nb'''''"},
      {"a\rb", "\"a\\rb\""},
      {"a\r\nb", "\"\"\"\na\\r\nb\"\"\""},
      {"bell\x07", "\"bell\\u0007\""},
      {"del\x7f", "\"del\\u007F\""},
      {"esc\x1b[0m", "\"esc\\u001B[0m\""},
      {"b\bf\f", "\"b\\bf\\f\""},
      {"'''\"\"\"", "\"'''\\\"\\\"\\\"\""},
      {"a'''b\"\"\"c\\\n", "\"\"\"\na'''b\"\"\\\"c\\\\\n\"\"\""},
      {"\"\"\"\"\x01\n", "\"\"\"\n\"\"\\\"\"\\u0001\n\"\"\""},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(quote_string(c.text), c.written) << "text: " << c.text;
    // Every style reads back to the same text.
    auto parsed = parse("k = " + quote_string(c.text) + "\n");
    ASSERT_TRUE(parsed.has_value()) << parsed.error().render();
    EXPECT_EQ(parsed->table().find("k")->as_string()->text, c.text);
  }
}

TEST(WriterInline, KeyQuoting) {
  // TOML has no multi-line keys, so a newline is always escaped here, and a key with both quote
  // kinds falls back to an escaped double-quoted form. A tab is escaped inside double quotes but
  // stands raw inside single quotes.
  const TextCase cases[] = {
      {"abc-_19XY", "abc-_19XY"},
      {"", "\"\""},
      {"a b", "\"a b\""},
      {"a.b", "\"a.b\""},
      {"é", "\"é\""},
      {"a\"b", "'a\"b'"},
      {"a\\b", "'a\\b'"},
      {"a'b\"", "\"a'b\\\"\""},
      {"a\nb", "\"a\\nb\""},
      {"a\"\n", "\"a\\\"\\n\""},
      {"tab\there", "\"tab\\there\""},
      {"tab\t\"", "'tab\t\"'"},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(key_text(c.text), c.written) << "key: " << c.text;
    auto parsed = parse(key_text(c.text) + " = 1\n");
    ASSERT_TRUE(parsed.has_value()) << parsed.error().render();
    // Comparing the first entry's key catches missing quotes: a bare `a.b` would give the key `a`
    // holding a table.
    EXPECT_EQ(parsed->table().entries.at(0).key, c.text);
  }
}

TEST(WriterInline, Floats) {
  const struct {
    double value;
    const char* written;
  } cases[] = {
      {5.0, "5.0"},
      {-0.0, "-0.0"},
      {0.0, "0.0"},
      {100.0, "100.0"},
      {0.1, "0.1"},
      {0.25, "0.25"},
      {1e-7, "0.0000001"},
      {1e16, "10000000000000000.0"},
      {1e20, "100000000000000000000.0"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {std::nan(""), "nan"},
      {-std::nan(""), "nan"},
  };
  for (const auto& c : cases) EXPECT_EQ(render_inline(FreeValue(c.value)), c.written);
}

TEST(WriterInline, DateTimesAsParsed) {
  // The separator becomes `T` and a lower-case `z` becomes `Z`, but `+00:00` is not turned into
  // `Z`. Trailing zeros of a fraction go while at least one digit stays: `.500` gives `.5` and
  // `.000` gives `.0`. A tenth digit is cut, not rounded.
  const TextCase cases[] = {
      {"1979-05-27T07:32:00Z", "1979-05-27T07:32:00Z"},
      {"1979-05-27 07:32:00z", "1979-05-27T07:32:00Z"},
      {"1979-05-27T00:32:00.999999-07:00", "1979-05-27T00:32:00.999999-07:00"},
      {"1979-05-27T00:32:00.500+05:30", "1979-05-27T00:32:00.5+05:30"},
      {"1979-05-27T00:32:00+00:00", "1979-05-27T00:32:00+00:00"},
      {"1979-05-27T07:32:00", "1979-05-27T07:32:00"},
      {"1979-05-27T07:32:00.000", "1979-05-27T07:32:00.0"},
      {"1979-05-27", "1979-05-27"},
      {"07:32:00", "07:32:00"},
      {"00:00:00.000000001", "00:00:00.000000001"},
      {"07:32:00.1234567899", "07:32:00.123456789"},
  };
  for (const TextCase& c : cases) {
    auto parsed = parse(std::string("k = ") + c.text + "\n");
    ASSERT_TRUE(parsed.has_value()) << parsed.error().render();
    EXPECT_EQ(date_time_text(*parsed->table().find("k")->as_date_time()), c.written);
  }
}

TEST(WriterInline, ArraysAndInlineTables) {
  const FreeValue two{FreeArray{"a", "b"}};
  const FreeValue nested{FreeArray{FreeArray{1, 2}, 3}};
  const FreeValue one{FreeArray{FreeArray{1, 2}}};
  const FreeValue tables{
      FreeArray{FreeTable{{"b", 1}, {"a", FreeArray{true, false}}}, FreeTable{}}};
  const struct {
    const FreeValue* value;
    const char* plain;
    const char* pretty;
  } cases[] = {
      {&two, "[\"a\", \"b\"]", "[\n    \"a\",\n    \"b\",\n]"},
      {&nested, "[[1, 2], 3]", "[\n    [\n    1,\n    2,\n],\n    3,\n]"},
      {&one, "[[1, 2]]", "[[\n    1,\n    2,\n]]"},
      {&tables, "[{ a = [true, false], b = 1 }, {}]",
       "[\n    { a = [\n    true,\n    false,\n], b = 1 },\n    {},\n]"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(render_inline(free_to_node(*c.value), Mode::kPlain), c.plain);
    EXPECT_EQ(render_inline(free_to_node(*c.value), Mode::kPretty), c.pretty);
    // Without a mode, a free value gives the same text as the plain layout.
    EXPECT_EQ(render_inline(*c.value), c.plain);
  }
  EXPECT_EQ(render_inline(FreeValue(FreeArray{})), "[]");
  EXPECT_EQ(render_inline(FreeValue(FreeTable{})), "{}");
  EXPECT_EQ(render_inline(FreeValue(FreeTable{{"a b", 1}, {"B", "x"}})),
            "{ B = \"x\", \"a b\" = 1 }");
}

TEST(WriterInline, ScalarsDifferByKind) {
  // The quotes keep the text `5` distinct from the number on the next line.
  EXPECT_EQ(render_inline(FreeValue("5")), "\"5\"");
  EXPECT_EQ(render_inline(FreeValue(5)), "5");
  EXPECT_EQ(render_inline(FreeValue(std::int64_t{INT64_MIN})), "-9223372036854775808");
  EXPECT_EQ(render_inline(FreeValue(true)), "true");
}

}  // namespace
}  // namespace vell::toml

namespace vell::toml {
namespace {

// Texts built from the characters that steer the style choice, in every short
// combination a fixed generator reaches: each must read back unchanged.
TEST(WriterInline, EveryStyleReadsBack) {
  // Entries are strings, not characters, because `é` takes more than one byte in UTF-8.
  const std::string alphabet[] = {"a", "\"", "'", "\\", "\n", "\r", "\t", "\x01", " ", "é"};
  // The fixed seed makes each run produce the same texts, so a failing round can be repeated.
  std::uint32_t state = 12345;
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    // Unsigned arithmetic wraps modulo 2^32, which the generator relies on. Only the upper 16 bits
    // are used, since the low bits of such a generator repeat quickly. The first step gives
    // 3554416254; its upper half is 54236, and 54236 % 9 makes a text of 2 entries. Lengths run
    // from 0 to 8, so the empty text is possible as well.
    state = state * 1103515245u + 12345u;
    const std::uint32_t length = (state >> 16) % 9;
    for (std::uint32_t i = 0; i < length; ++i) {
      state = state * 1103515245u + 12345u;
      text += alphabet[(state >> 16) % std::size(alphabet)];
    }
    auto value = parse("k = " + quote_string(text) + "\n");
    ASSERT_TRUE(value.has_value()) << quote_string(text) << "\n" << value.error().render();
    EXPECT_EQ(value->table().find("k")->as_string()->text, text) << quote_string(text);
    // The same text is tried as a key too, because keys choose among fewer styles than values.
    auto key = parse(key_text(text) + " = 1\n");
    ASSERT_TRUE(key.has_value()) << key_text(text) << "\n" << key.error().render();
    EXPECT_EQ(key->table().entries.at(0).key, text) << key_text(text);
  }
}

}  // namespace
}  // namespace vell::toml
