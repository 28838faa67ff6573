/*
 * Checks how UTF-8 text is decoded, repaired, counted, encoded, trimmed, split and classified,
 * mostly with tables of byte strings and expected results. Invalid bytes run through many of the
 * tests: they become U+FFFD when text is repaired or lower-cased, count as characters, and stay
 * untouched when text is trimmed.
 */
#include "util/utf8.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vell::util {
namespace {

// U+FFFD encoded as UTF-8, three bytes long.
constexpr std::string_view kFffd = "\xEF\xBF\xBD";

std::string repeat_fffd(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += kFffd;
  return out;
}

struct LossyCase {
  const char* name;
  std::string input;
  std::string expected;
};

TEST(Utf8Lossy, OneReplacementPerMaximalInvalidSubpart) {
  // A replacement covers the longest prefix that could still have begun a valid character. F0 9F
  // 98 is such a prefix, so it gives one; after E0 a byte of A0 to BF must follow, so in E0 80 AF
  // each byte gives its own, three in all.
  const std::vector<LossyCase> cases = {
      {"valid ascii", "abc", "abc"},
      {"valid multibyte", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
       "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"lone continuation bytes", "\x80\xBF", repeat_fffd(2)},
      {"overlong two-byte lead", "\xC0\xAF", repeat_fffd(2)},
      {"overlong three-byte", "\xE0\x80\xAF", repeat_fffd(3)},
      {"surrogate", "\xED\xA0\x80", repeat_fffd(3)},
      {"above U+10FFFF", "\xF4\x90\x80\x80", repeat_fffd(4)},
      {"lead F5", "\xF5\x80", repeat_fffd(2)},
      {"truncated four-byte at end", "x\xF0\x9F\x98", "x" + repeat_fffd(1)},
      {"truncated three-byte before ascii", "\xE2\x82z", repeat_fffd(1) + "z"},
      {"unicode standard example", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
       "a" + repeat_fffd(3) + "b" + repeat_fffd(1) + "c" + repeat_fffd(2) + "d"},
      {"U+FFFF and U+10FFFF are valid", "\xEF\xBF\xBF\xF4\x8F\xBF\xBF",
       "\xEF\xBF\xBF\xF4\x8F\xBF\xBF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_lossy(c.input), c.expected) << c.name;
    // Validity can be read off the table because no input contains U+FFFD itself: valid text comes
    // back unchanged, invalid text differs.
    EXPECT_EQ(is_valid_utf8(c.input), c.input == c.expected) << c.name;
  }
}

TEST(Utf8Count, CountsScalarValuesAndInvalidSubparts) {
  EXPECT_EQ(count_characters(""), 0u);
  EXPECT_EQ(count_characters("abc"), 3u);
  EXPECT_EQ(count_characters("\xC3\xA9t\xC3\xA9"), 3u);
  EXPECT_EQ(count_characters("\xF0\x9F\x98\x80"), 1u);
  // One for the letter and one for each of the three invalid bytes.
  EXPECT_EQ(count_characters("a\xE0\x80\xAF"), 4u);
}

TEST(Utf8CodePoints, IteratesWithOffsetsAndValidity) {
  const std::string text = "a\xC3\xA9\xFF\xE2\x82\xAC";
  // Begin and end come from two separate temporaries over the same text, so iterators must compare
  // equal across CodePoints objects.
  std::vector<CodePoint> seen(CodePoints(text).begin(), CodePoints(text).end());
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].value, U'a');
  EXPECT_EQ(seen[1].value, U'\u00E9');
  EXPECT_EQ(seen[1].offset, 1u);
  EXPECT_EQ(seen[1].length, 2u);
  EXPECT_FALSE(seen[2].valid);
  EXPECT_EQ(seen[2].value, kReplacementCharacter);
  EXPECT_EQ(seen[3].value, U'\u20AC');
  // Offsets are in bytes: `a` takes 0, the two-byte character 1 and 2, the invalid byte 3, so the
  // last one starts at 4.
  EXPECT_EQ(seen[3].offset, 4u);
  EXPECT_TRUE(CodePoints("").begin() == CodePoints("").end());
}

TEST(Utf8Append, EncodesAllLengthsAndReplacesNonScalars) {
  std::string out;
  for (char32_t cp : {U'\u0041', U'\u00E9', U'\u20AC', U'\U0001F600'}) append_utf8(out, cp);
  EXPECT_EQ(out, "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  std::string bad;
  // A surrogate and the first value past U+10FFFF: neither has a UTF-8 encoding, so each appends
  // one U+FFFD.
  append_utf8(bad, 0xD800);
  append_utf8(bad, 0x110000);
  EXPECT_EQ(bad, repeat_fffd(2));
}

TEST(Utf8Whitespace, ExactlyTheTwentyFiveWhiteSpaceCodePoints) {
  int count = 0;
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if (is_unicode_whitespace(cp)) ++count;
  }
  EXPECT_EQ(count, 25);
  // Sixteen are named here; the nine between U+2000 and U+200A bring the total to the 25 counted
  // above.
  for (char32_t cp :
       {U'\t', U'\n', U'\v', U'\f', U'\r', U' ', U'\u0085', U'\u00A0', U'\u1680', U'\u2000',
        U'\u200A', U'\u2028', U'\u2029', U'\u202F', U'\u205F', U'\u3000'}) {
    EXPECT_TRUE(is_unicode_whitespace(cp)) << static_cast<unsigned>(cp);
  }
  // Zero-width space and BOM are not White_Space.
  EXPECT_FALSE(is_unicode_whitespace(U'\u200B'));
  EXPECT_FALSE(is_unicode_whitespace(U'\uFEFF'));
  EXPECT_FALSE(is_unicode_whitespace(U'\u180E'));
}

TEST(Utf8Trim, TrimsUnicodeWhiteSpaceOnly) {
  struct Case {
    // `start` is the input with only its start trimmed, `end` with only its end trimmed.
    std::string input, both, start, end;
  };
  const std::vector<Case> cases = {
      {"", "", "", ""},
      {"  \t\n", "", "", ""},
      {" a b ", "a b", "a b ", " a b"},
      {"\xC2\xA0x\xE3\x80\x80", "x", "x\xE3\x80\x80", "\xC2\xA0x"},
      {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx", "\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},
      {" \xFF ", "\xFF", "\xFF ", " \xFF"},
      // Runs mixing ASCII and other white space, and white space right after invalid bytes.
      {"x \xC2\xA0\t\xE3\x80\x80 ", "x", "x \xC2\xA0\t\xE3\x80\x80 ", "x"},
      {" \xE2\x80\xA8\t\xC2\xA0x", "x", "x", " \xE2\x80\xA8\t\xC2\xA0x"},
      {"a\xF0\xE2\x80\xA8", "a\xF0", "a\xF0\xE2\x80\xA8", "a\xF0"},
      {"a\xE2\x80 ", "a\xE2\x80", "a\xE2\x80 ", "a\xE2\x80"},
      {"\xC2\xA0\xE2\x80\x80", "", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trim_whitespace(c.input), c.both) << c.input;
    EXPECT_EQ(trim_whitespace_start(c.input), c.start) << c.input;
    EXPECT_EQ(trim_whitespace_end(c.input), c.end) << c.input;
  }
  EXPECT_TRUE(is_blank(" \xE2\x80\xA8"));
  EXPECT_FALSE(is_blank(" x"));
}

TEST(Utf8Lines, SplitsOnLineFeedsAndDropsCarriageReturns) {
  using Lines = std::vector<std::string_view>;
  EXPECT_EQ(split_lines(""), Lines{});
  EXPECT_EQ(split_lines("a\nb"), (Lines{"a", "b"}));
  // A final line feed ends the last line and opens no empty one after it.
  EXPECT_EQ(split_lines("a\r\n\r\nb\n"), (Lines{"a", "", "b"}));
  // Only the one carriage return directly before the line feed goes; the others are content.
  EXPECT_EQ(split_lines("a\rb\r\r\n"), (Lines{"a\rb\r"}));
}

TEST(Utf8Lines, SplitKeepsEveryPartBetweenSeparators) {
  using Parts = std::vector<std::string_view>;
  // Unlike split_lines, an empty text gives one empty part: n separators make n + 1 parts, so the
  // three dots of ".a.." make four.
  EXPECT_EQ(split("", '.'), Parts{""});
  EXPECT_EQ(split("a.b", '.'), (Parts{"a", "b"}));
  EXPECT_EQ(split(".a..", '.'), (Parts{"", "a", "", ""}));
}

TEST(Utf8Categories, LettersNumbersAndLowerCase) {
  EXPECT_TRUE(is_alphabetic(U'a'));
  EXPECT_TRUE(is_alphabetic(U'\u00C9'));
  EXPECT_TRUE(is_alphabetic(U'\u4E2D'));
  EXPECT_FALSE(is_alphabetic(U'1'));
  EXPECT_FALSE(is_alphabetic(U'-'));
  // Alphabetic is more than the letters: vowel signs, circled letters, letter numbers.
  EXPECT_TRUE(is_alphabetic(U'\u0BBE'));
  EXPECT_TRUE(is_alphabetic(U'\u24B6'));
  EXPECT_TRUE(is_alphabetic(U'\u2167'));
  EXPECT_FALSE(is_alphabetic(U'\u0301'));  // a combining accent is a mark but not alphabetic
  EXPECT_FALSE(is_alphabetic(U'\u00B2'));
  EXPECT_TRUE(is_numeric(U'7'));
  EXPECT_TRUE(is_numeric(U'\u00BD'));
  EXPECT_FALSE(is_numeric(U'x'));
  // A surrogate is no character, so it must be answered with false, not looked up as a letter.
  EXPECT_FALSE(is_alphabetic(0xD800));
  EXPECT_EQ(to_lower("ABC \xC3\x89t\xC3\xA9 \xCE\xA3"), "abc \xC3\xA9t\xC3\xA9 \xCF\x83");
  // Lower-casing decodes the text, so an invalid byte comes out as U+FFFD and the result can be
  // longer than the input.
  EXPECT_EQ(to_lower("A\xFF"), "a\xEF\xBF\xBD");
}

}  // namespace
}  // namespace vell::util
