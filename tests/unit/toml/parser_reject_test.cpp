// Invalid documents: each is rejected with a clear message at the right span,
// and arbitrary bytes never crash the parser.

#include <gtest/gtest.h>

#include <string>

#include "toml/parser.hpp"

namespace vell::toml {
namespace {

// Feeds the parser invalid documents and checks the message, the span and the source kept in the
// error. The parameterised test serves three groups of rows: clashes between tables and keys,
// malformed scalars, and broken syntax or encoding. The robustness tests then build larger inputs
// in loops, for extreme nesting, for a valid text cut at successive bytes, and for duplicates in
// tables with many entries.
struct RejectCase {
  std::string document;
  const char* message;
  const char* at;  // the text under the error's span
};

class ParserReject : public testing::TestWithParam<RejectCase> {};

TEST_P(ParserReject, ReportsMessageAndSpan) {
  const RejectCase& c = GetParam();
  const auto document = parse(c.document);
  ASSERT_FALSE(document) << c.document;
  const Error& error = document.error();
  EXPECT_EQ(error.message, c.message) << c.document;
  ASSERT_TRUE(error.span) << c.document;
  // `substr` silently shortens a range that runs past the end, so the end is checked first;
  // otherwise an overlong span could still match.
  ASSERT_LE(error.span->end, c.document.size());
  EXPECT_EQ(c.document.substr(error.span->begin, error.span->size()), c.at) << c.document;
  // Rendering an excerpt needs the text as well as the span, so the error must carry the source.
  EXPECT_EQ(error.source, c.document);
}

// Keys are compared after unquoting, yet the span keeps the quotes, as the `"a"` row shows. Tables
// clash by how they were made: a header cannot reopen a table built by dotted keys, nor can a
// dotted key from another table extend one with its own header. `[a.b]` followed by `[a]` is fine
// in itself; that row fails at `b = 1`, because `b` is already a table.
INSTANTIATE_TEST_SUITE_P(
    Tables, ParserReject,
    testing::Values(
        RejectCase{"a = 1\na = 2\n", "duplicate key", "a"},
        RejectCase{"a = 1\n\"a\" = 2\n", "duplicate key", "\"a\""},
        RejectCase{"[t]\n[t]\n", "duplicate key", "t"},
        RejectCase{"[t]\nx = 1\n[t.x]\n", "duplicate key", "x"},
        RejectCase{"a.b = 1\n[a]\n", "duplicate key", "a"},
        RejectCase{"[a]\nb.c = 1\n[a.b]\n", "duplicate key", "b"},
        RejectCase{"[a.b]\n[a]\nb = 1\n", "duplicate key", "b"},
        RejectCase{"[[a]]\n[a]\n", "duplicate key", "a"},
        RejectCase{"[a]\n[[a]]\n", "duplicate key", "a"},
        RejectCase{"a = {x = 1}\na.y = 2\n", "cannot add keys to inline table `a`", "a"},
        RejectCase{"a = {x = 1}\n[a.y]\n", "cannot add a table to inline table `a`", "a"},
        RejectCase{"a = {x = {y = 1}, x.z = 2}\n", "cannot add keys to inline table `x`", "x"},
        RejectCase{"a = [1]\n[[a]]\n", "cannot append to array `a`", "a"},
        RejectCase{"a = [{}]\n[a.b]\n", "cannot add a table to array `a`", "a"},
        RejectCase{"a = 1\n[a.b]\n", "key `a` holds a value, not a table", "a"},
        RejectCase{"a = 1\na.b = 2\n", "dotted key `a` runs through a value that is not a table",
                   "a"},
        RejectCase{"[a.b]\nx = 1\n[a]\nb.y = 2\n",
                   "cannot add keys with a dotted key to table `b`, which has its own header", "b"},
        RejectCase{"[[a]]\n[x]\na.b = 1\n[x.a]\n", "duplicate key", "a"}));

// Many spans end where reading stopped, not at the end of the token: `012` gives `01` and
// `infinity` gives `infi`. An unterminated string points at the line feed, or at an empty span
// when the input ends. Dates follow the Gregorian calendar, so 1900, divisible by 100 but not by
// 400, has no 29 February. A multi-line string may hold two quotes right before its closing three,
// which makes a run of five legal and the run of six here too long.
INSTANTIATE_TEST_SUITE_P(
    Scalars, ParserReject,
    testing::Values(
        RejectCase{"a = \"\\x41\"\n", "invalid escape sequence", "\\x"},
        RejectCase{"a = \"\\uD800\"\n", "invalid unicode escape: not a unicode scalar value",
                   "\\uD800"},
        RejectCase{"a = \"\\u12\"\n", "invalid unicode escape: expected 4 hexadecimal digits",
                   "\\u12\""},
        RejectCase{"a = \"abc\n", "unterminated basic string", "\n"},
        RejectCase{"a = 'abc", "unterminated literal string", ""},
        RejectCase{"a = \"\"\"abc\"\"\"\"\"\"\n",
                   "too many quotes at the end of a multi-line basic string", "\"\"\"\"\"\""},
        RejectCase{"a = \"x\x01y\"\n", "control character in string", "\x01"},
        RejectCase{"a = 'x\x7fy'\n", "control character in string", "\x7f"},
        RejectCase{"a = \"\"\"x\ry\"\"\"\n", "carriage return without a line feed", "\r"},
        RejectCase{"a = 2023-02-30\n", "invalid date", "2023-02-30"},
        RejectCase{"a = 1900-02-29\n", "invalid date", "1900-02-29"},
        RejectCase{"a = 2023-13-01\n", "invalid date", "2023-13-01"},
        RejectCase{"a = 24:00:00\n", "invalid time", "24:00:00"},
        RejectCase{"a = 1979-05-27T07:32:60Z\n", "invalid time", "1979-05-27T07:32:60"},
        RejectCase{"a = 1979-05-27T07:32:00+24:00\n", "invalid time offset", "+24:00"},
        RejectCase{"a = 1979-05-27T07:32\n", "invalid time: expected HH:MM:SS",
                   "1979-05-27T07:32\n"},
        RejectCase{"a = 07:32:00Z\n", "invalid time", "07:32:00Z"},
        RejectCase{"a = 012\n", "leading zeros are not allowed", "01"},
        RejectCase{"a = 1__2\n", "an underscore must stand between two digits", "_"},
        RejectCase{"a = 1_\n", "an underscore must stand between two digits", "_"},
        RejectCase{"a = 0x\n", "expected a digit", "\n"},
        RejectCase{"a = +0x10\n", "invalid integer", "+0x"},
        RejectCase{"a = 1.\n", "expected a digit after the decimal point", "\n"},
        RejectCase{"a = 1e\n", "expected a digit in the exponent", "\n"},
        RejectCase{"a = 1.2.3\n", "invalid float", "1.2."},
        RejectCase{"a = infinity\n", "invalid float", "infi"},
        RejectCase{"a = truely\n", "invalid value", "truel"},
        RejectCase{"a = TRUE\n", "expected a value", "T"}));

// The UTF-8 rows cover a lead byte without its continuation, an encoded surrogate (U+D800), an
// overlong `/`, a code point above U+10FFFF and a sequence cut off by the end of input. One byte
// order mark may open a document, so the second is read as the start of a key. Its literal is
// split because `a` is a hexadecimal digit and would otherwise join the `\xBF` escape. The last
// row opens one level more than kMaxNesting, and its span is a single bracket.
INSTANTIATE_TEST_SUITE_P(
    Syntax, ParserReject,
    testing::Values(
        RejectCase{"a = 1 b = 2\n", "expected a newline after a value", "b"},
        RejectCase{"a\n", "expected `=` after a key", "\n"},
        RejectCase{"a =\n", "expected a value", "\n"}, RejectCase{"= 1\n", "expected a key", "="},
        RejectCase{"a.\"\"\"b\"\"\" = 1\n", "a multi-line string cannot be a key", "\"\"\""},
        RejectCase{"[a\n", "expected `]` to close the header", "\n"},
        RejectCase{"[[a]\n", "expected `]]` to close the header", "]"},
        RejectCase{"[a] b = 1\n", "expected a newline after a table header", "b"},
        RejectCase{"a = [1 2]\n", "expected `,` or `]` in an array", "2"},
        RejectCase{"a = [1,,]\n", "expected a value", ","},
        RejectCase{"a = {x = 1,}\n", "expected a key", "}"},
        RejectCase{"a = {x = 1\n}\n", "an inline table must stay on one line", "\n"},
        RejectCase{"a = 1\rb = 2\n", "carriage return without a line feed", "\r"},
        RejectCase{"# comment\r\n# bare\r", "carriage return without a line feed", "\r"},
        RejectCase{"# bell \x07\n", "control character in comment", "\x07"},
        RejectCase{"a = 'caf\xC3'\n", "invalid UTF-8", "\xC3"},
        RejectCase{"a = '\xED\xA0\x80'\n", "invalid UTF-8", "\xED"},
        RejectCase{"a = '\xC0\xAF'\n", "invalid UTF-8", "\xC0"},
        RejectCase{"a = '\xF4\x90\x80\x80'\n", "invalid UTF-8", "\xF4"},
        RejectCase{"a = '\xE2\x82'", "invalid UTF-8", "\xE2\x82"},
        RejectCase{"\xEF\xBB\xBF\xEF\xBB\xBF"
                   "a = 1",
                   "expected a key", "\xEF"},
        RejectCase{"a = " + std::string(kMaxNesting + 1, '[') + std::string(kMaxNesting + 1, ']'),
                   "arrays and inline tables nest deeper than 128 levels", "["}));

// Arrays, inline tables and a mix of both must run into the same limit. At 100000 openers, a
// parser that recursed for each one could exhaust the stack, so the limit has to stop it early.
// The brackets stay open, which shows that the depth error comes before a complaint about the
// unclosed end.
TEST(ParserRobustness, DeepOrUnbalancedNestingFailsWithoutRecursingFurther) {
  for (const std::string& opener : {std::string("["), std::string("{a="), std::string("[{a=")}) {
    std::string text = "x = ";
    for (int i = 0; i < 100000; ++i) text += opener;
    const auto document = parse(text);
    ASSERT_FALSE(document);
    EXPECT_EQ(document.error().message, "arrays and inline tables nest deeper than 128 levels");
  }
}

TEST(ParserRobustness, EveryPrefixOfAValidDocumentIsHandled) {
  const std::string text =
      "a = \"\"\"x\\\n y\"\"\"\nb = [1, {c = 1979-05-27T07:32:00.5-01:00}]\n[[d.e]]\nf = 'g' # h\n";
  // The whole text has to parse, so that a failure below comes from the cut alone.
  ASSERT_TRUE(parse(text));
  for (std::size_t n = 0; n < text.size(); ++n) {
    // The view ends at `n`, but the bytes of the full text go on behind it, with no terminator at
    // the cut.
    const auto document = parse(std::string_view(text).substr(0, n));
    // Some prefixes are valid documents, the empty one among them, so success is accepted and only
    // failures are inspected.
    if (!document) {
      ASSERT_TRUE(document.error().span);
      // An end equal to `n` is allowed, since an error may point at the end of the input.
      EXPECT_LE(document.error().span->end, n);
    }
  }
}

TEST(ParserRobustness, ManyKeysInOneTableStillFindDuplicates) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += "k" + std::to_string(i) + " = 1\n";
  EXPECT_TRUE(parse(text));
  // The clash is with a key from the middle of the table; the next line uses the last one and
  // reaches it through a dotted key.
  EXPECT_FALSE(parse(text + "k17 = 2\n"));
  EXPECT_FALSE(parse(text + "k199.x = 2\n"));
  // Here the 200 keys belong to `t`, so the header `[t.k3]` collides with the value `k3`.
  std::string tables = "[t]\n" + text + "[t.k3]\n";
  EXPECT_FALSE(parse(tables));
  std::string elements;
  // `x` repeats 40 times without a clash because each `[[a]]` opens a table of its own.
  for (int i = 0; i < 40; ++i) elements += "[[a]]\nx = " + std::to_string(i) + "\n";
  EXPECT_TRUE(parse(elements + "[a.sub]\n"));
  // `[a.sub]` belongs to the last element of `a`, so a second one lands in the same element and is
  // a duplicate.
  EXPECT_FALSE(parse(elements + "[a.sub]\n[a.sub]\n"));
}

}  // namespace
}  // namespace vell::toml
