/*
 * Checks the reading, printing and ordering of semantic versions. Parsing accepts only the
 * canonical form and otherwise returns a message, compared here word for word, that names the part
 * at fault. The ordering tests build their versions through the same parser, so a parsing fault
 * can show up there too. Precedence and equality are separate relations: build metadata counts
 * only for the second.
 */
#include "util/semver.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vell::util {
namespace {

struct ValidCase {
  std::string text;
  std::uint64_t major;
  std::uint64_t minor;
  std::uint64_t patch;
  // Held without the leading "-", as build is without its "+"; an empty string means the part is
  // absent.
  std::string pre_release;
  std::string build;
};

TEST(SemVerParse, AcceptsCanonicalVersionsAndPrintsThemBack) {
  // Only the first hyphen after the patch number is a separator, so "rc-1" keeps its own. Build
  // metadata may have leading zeros. A numeric pre-release identifier may exceed 64 bits because
  // it is kept as text, while the three version numbers stop at the largest 64-bit value.
  const std::vector<ValidCase> cases = {
      {"0.0.0", 0, 0, 0, "", ""},
      {"0.1.0", 0, 1, 0, "", ""},
      {"1.2.3", 1, 2, 3, "", ""},
      {"10.20.30", 10, 20, 30, "", ""},
      {"1.2.3-rc.1+build.5", 1, 2, 3, "rc.1", "build.5"},
      {"1.2.3-0", 1, 2, 3, "0", ""},
      {"1.2.3+001", 1, 2, 3, "", "001"},
      {"1.2.3+0.00.000", 1, 2, 3, "", "0.00.000"},
      {"1.2.3-0a.a0.-.--", 1, 2, 3, "0a.a0.-.--", ""},
      {"1.2.3-rc-1+build-2", 1, 2, 3, "rc-1", "build-2"},
      {"1.0.0-alpha.beta.1", 1, 0, 0, "alpha.beta.1", ""},
      {"1.0.0-x.7.z.92", 1, 0, 0, "x.7.z.92", ""},
      {"1.0.0+20130313144700", 1, 0, 0, "", "20130313144700"},
      {"1.0.0-99999999999999999999999", 1, 0, 0, "99999999999999999999999", ""},
      {"18446744073709551615.18446744073709551615.18446744073709551615", 18446744073709551615u,
       18446744073709551615u, 18446744073709551615u, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = SemVer::parse(c.text);
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    EXPECT_EQ(parsed->major, c.major);
    EXPECT_EQ(parsed->minor, c.minor);
    EXPECT_EQ(parsed->patch, c.patch);
    EXPECT_EQ(parsed->pre_release, c.pre_release);
    EXPECT_EQ(parsed->build, c.build);
    // Printing must give back the input exactly, which works because no second spelling of a
    // version is accepted.
    EXPECT_EQ(parsed->to_string(), c.text);
  }
}

struct InvalidCase {
  std::string text;
  std::string message;
};

TEST(SemVerParse, RejectsNonCanonicalTextWithExactMessages) {
  using namespace std::string_literals;
  // The text is read from left to right and the first fault wins: "1.2.3-01." reports the leading
  // zero, not the empty segment after it. A bad character is named only after at least one valid
  // one; in "1.2.3+é" nothing valid precedes it, so the segment counts as empty. "1.2" blames the
  // minor number because that was the last part read.
  const std::vector<InvalidCase> cases = {
      {"", "empty string, expected a semver version"},
      // Nothing may precede the major number.
      {"v1.2.3", "unexpected character 'v' while parsing major version number"},
      {" 1.2.3", "unexpected character ' ' while parsing major version number"},
      {"=1.2.3", "unexpected character '=' while parsing major version number"},
      {"1.x.3", "unexpected character 'x' while parsing minor version number"},
      {"1.2.x", "unexpected character 'x' while parsing patch version number"},
      {"1..3", "unexpected character '.' while parsing minor version number"},
      // The text ends where a number or a dot is due.
      {"1", "unexpected end of input while parsing major version number"},
      {"1.", "unexpected end of input while parsing minor version number"},
      {"1.2", "unexpected end of input while parsing minor version number"},
      {"1.2.", "unexpected end of input while parsing patch version number"},
      // Something other than the expected separator follows a part.
      {"1x.2.3", "unexpected character 'x' after major version number"},
      {"1.2x.3", "unexpected character 'x' after minor version number"},
      {"1.2.3.4", "unexpected character '.' after patch version number"},
      {"1.2.3 ", "unexpected character ' ' after patch version number"},
      {"1.2.3-rc_1", "unexpected character '_' after pre-release identifier"},
      {"1.2.3-a-b.c d", "unexpected character ' ' after pre-release identifier"},
      {"1.2.3+a_b", "unexpected character '_' after build metadata"},
      {"1.2.3-a+b+c", "unexpected character '+' after build metadata"},
      {"1.2.3+a-b-c+", "unexpected character '+' after build metadata"},
      // Leading zeros.
      {"01.2.3", "invalid leading zero in major version number"},
      {"1.00.3", "invalid leading zero in minor version number"},
      {"1.2.03", "invalid leading zero in patch version number"},
      {"1.2.3-01", "invalid leading zero in pre-release identifier"},
      {"1.2.3-rc.00", "invalid leading zero in pre-release identifier"},
      {"1.2.3-01.", "invalid leading zero in pre-release identifier"},
      // Numbers past the largest u64, also where the digits run on.
      {"18446744073709551616.0.0", "value of major version number exceeds u64::MAX"},
      {"0.99999999999999999999.0", "value of minor version number exceeds u64::MAX"},
      {"0.0.18446744073709551616", "value of patch version number exceeds u64::MAX"},
      // Empty identifiers.
      {"1.2.3-", "empty identifier segment in pre-release identifier"},
      {"1.2.3-a..b", "empty identifier segment in pre-release identifier"},
      {"1.2.3-a.", "empty identifier segment in pre-release identifier"},
      {"1.2.3-.a", "empty identifier segment in pre-release identifier"},
      {"1.2.3-+b", "empty identifier segment in pre-release identifier"},
      {"1.2.3-_", "empty identifier segment in pre-release identifier"},
      {"1.2.3+", "empty identifier segment in build metadata"},
      {"1.2.3-a+", "empty identifier segment in build metadata"},
      {"1.2.3+a..b", "empty identifier segment in build metadata"},
      {"1.2.3+é", "empty identifier segment in build metadata"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = SemVer::parse(c.text);
    ASSERT_FALSE(parsed.has_value()) << parsed->to_string();
    EXPECT_EQ(parsed.error(), c.message);
  }
}

TEST(SemVerParse, WritesTheOffendingCharacterAsACharacterLiteral) {
  using namespace std::string_literals;
  const std::string prefix = "unexpected character ";
  const std::string suffix = " after patch version number";
  // Here message holds only the quoted character, and the loop adds the fixed text around it.
  // Visible characters appear as they are, while control, space, format, combining, private and
  // unassigned ones are written as escapes, so that the message shows what was found. The NUL row
  // needs the s suffix, or the text would end before that byte and be a valid version.
  const std::vector<InvalidCase> cases = {
      {"1.2.3\t", R"('\t')"},
      {"1.2.3\r", R"('\r')"},
      {"1.2.3\n", R"('\n')"},
      {"1.2.3'", R"('\'')"},
      {"1.2.3\\", R"('\\')"},
      {"1.2.3\0"s, R"('\0')"},
      {"1.2.3\"", R"('"')"},
      {"1.2.3\x7f", R"('\u{7f}')"},
      {"1.2.3\x1b", R"('\u{1b}')"},
      {"1.2.3é", "'é'"},
      {"1.2.3€", "'€'"},
      {"1.2.3😀", "'😀'"},
      {"1.2.3\u00a0", R"('\u{a0}')"},    // no-break space
      {"1.2.3\u3000", R"('\u{3000}')"},  // ideographic space
      {"1.2.3\u200b", R"('\u{200b}')"},  // zero width space, a format character
      {"1.2.3\u2028", R"('\u{2028}')"},  // line separator
      {"1.2.3\u0301", R"('\u{301}')"},   // combining acute accent
      {"1.2.3\u20dd", R"('\u{20dd}')"},  // combining enclosing circle
      {"1.2.3\ue000", R"('\u{e000}')"},  // private use
      {"1.2.3\u0378", R"('\u{378}')"},   // unassigned
      {"1.2.3\xff", "'\xEF\xBF\xBD'"},   // not UTF-8: shown as U+FFFD
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    auto parsed = SemVer::parse(c.text);
    ASSERT_FALSE(parsed.has_value());
    EXPECT_EQ(parsed.error(), prefix + c.message + suffix);
  }
}

SemVer version(const std::string& text) {
  auto parsed = SemVer::parse(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  // After a recorded failure the default version lets the calling test go on.
  return parsed.value_or(SemVer{});
}

TEST(SemVerPrecedence, OrdersAscendingChains) {
  // Each chain rises strictly from left to right. "1.0.0-9" comes before "1.0.0-1a" because a
  // purely numeric identifier ranks below one with letters, whatever the digits. When all shared
  // identifiers are equal, the longer list ranks higher, yet a release ranks above its own
  // pre-releases.
  const std::vector<std::vector<std::string>> chains = {
      {"1.0.0", "2.0.0", "2.1.0", "2.1.1", "10.0.0"},
      {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2",
       "1.0.0-beta.11", "1.0.0-rc.1", "1.0.0"},
      // Numeric identifiers compare as numbers, even past the u64 range.
      {"1.0.0-2", "1.0.0-10", "1.0.0-99999999999999999999", "1.0.0-100000000000000000000"},
      // Numeric before alphanumeric; alphanumeric compared bytewise (upper case first).
      {"1.0.0-9", "1.0.0-1a", "1.0.0-A", "1.0.0-a", "1.0.0-a-", "1.0.0-b"},
      {"0.9.9", "1.0.0-0", "1.0.0"},
      {"1.2.3-rc.1", "1.2.3-rc.1.0", "1.2.4-0"},
  };
  for (const auto& chain : chains) {
    // Only neighbours are compared. Writing the bound as i + 1 avoids the wrap-around that size()
    // - 1 would give for an empty chain.
    for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
      SCOPED_TRACE(chain[i] + " < " + chain[i + 1]);
      SemVer lower = version(chain[i]);
      SemVer higher = version(chain[i + 1]);
      // Checked in both directions and against itself, so a comparison that ignores the order of
      // its arguments cannot pass.
      EXPECT_TRUE(compare_precedence(lower, higher) < 0);
      EXPECT_TRUE(compare_precedence(higher, lower) > 0);
      EXPECT_TRUE(compare_precedence(lower, lower) == 0);
    }
  }
}

TEST(SemVerPrecedence, IgnoresBuildMetadataButEqualityDoesNot) {
  SemVer a = version("1.2.3-rc.1+build.1");
  SemVer b = version("1.2.3-rc.1+build.2");
  SemVer c = version("1.2.3-rc.1");
  EXPECT_TRUE(compare_precedence(a, b) == 0);
  EXPECT_TRUE(compare_precedence(a, c) == 0);
  // Equal precedence does not mean equal versions, so one relation must not stand in for the
  // other, for example when removing duplicates.
  EXPECT_NE(a, b);
  EXPECT_NE(a, c);
  EXPECT_EQ(a, version("1.2.3-rc.1+build.1"));
}

}  // namespace
}  // namespace vell::util
