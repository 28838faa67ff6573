/*
 * Follows an identification scheme from its fields to a pattern text, and from there to a compiled
 * regex that is run on identifiers. One table of schemes feeds both steps: the first test compares
 * the derived text, the second looks a scheme up by name and searches sample identifiers with it.
 * The remaining tests cover the refusals, which are a pattern that does not compile and a zero
 * padding above 65535.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/config/config.hpp"
#include "core/config/id_pattern_regex.hpp"
#include "core/config/zero_padding.hpp"

namespace vell::config {
namespace {

// `expected` is the pattern text, not a match result. Match cases refer to `name`, so it has to
// stay unique and in step with them.
struct SchemeCase {
  const char* name;
  std::optional<std::string> id_pattern;
  std::string prefix;
  std::string separator;
  std::size_t zero_padding;
  std::vector<std::string> categories;
  std::string expected;
};

Config make_config(const SchemeCase& c) {
  Config config;
  config.identification.id_pattern = c.id_pattern;
  config.identification.prefix = c.prefix;
  config.identification.id_separator = c.separator;
  config.identification.zero_padding = c.zero_padding;
  // Just the keys reach the pattern; the Category values are filler. The order given here does not
  // carry over: {"SW", "HW", "SUB-1"} comes out as `HW|SUB\-1|SW`.
  for (const auto& key : c.categories) {
    config.categories[key] = Category{"Name", 1, std::nullopt, false};
  }
  return config;
}

// The table is static, so references and pointers to its rows stay valid after the call. Rows with
// an explicit pattern expect it back untouched, even when it is empty, since an empty pattern is
// not an absent one. The row with the largest size_t shows that deriving the text does not apply
// the padding limit; compiling does.
const std::vector<SchemeCase>& scheme_cases() {
  static const std::vector<SchemeCase> cases = {
      {"default_one_category", std::nullopt, "REQ", "-", 4, {"SYS"}, R"(^REQ\-(SYS)\-\d{4,}$)"},
      {"no_categories", std::nullopt, "REQ", "-", 4, {}, R"(^REQ\-()\-\d{4,}$)"},
      {"escaped_prefix_keys_in_byte_order",
       std::nullopt,
       "A.B",
       "_",
       3,
       {"SW", "HW", "SUB-1"},
       R"(^A\.B_(HW|SUB\-1|SW)_\d{3,}$)"},
      {"empty_prefix_and_separator", std::nullopt, "", "", 4, {"SYS"}, R"(^(SYS)\d{4,}$)"},
      {"zero_padding_zero", std::nullopt, "REQ", "-", 0, {"SYS"}, R"(^REQ\-(SYS)\-\d{0,}$)"},
      {"case_variants_upper_first",
       std::nullopt,
       "REQ",
       "-",
       4,
       {"sys", "SYS"},
       R"(^REQ\-(SYS|sys)\-\d{4,}$)"},
      {"non_ascii_key_copied",
       std::nullopt,
       "REQ",
       "-",
       4,
       {"Système"},
       R"(^REQ\-(Système)\-\d{4,}$)"},
      {"all_metacharacters_escaped",
       std::nullopt,
       R"(\.+*?()|[]{}^$#&-~)",
       " ",
       2,
       {"a/b_c"},
       R"(^\\\.\+\*\?\(\)\|\[\]\{\}\^\$\#\&\-\~ (a/b_c) \d{2,}$)"},
      {"explicit_pattern_unchanged", "SYS", "REQ", "-", 4, {"HW"}, "SYS"},
      {"explicit_empty_pattern", "", "REQ", "-", 4, {"HW"}, ""},
      {"huge_padding_still_derived",
       std::nullopt,
       "REQ",
       "-",
       std::numeric_limits<std::size_t>::max(),
       {"SYS"},
       R"(^REQ\-(SYS)\-\d{18446744073709551615,}$)"},
  };
  return cases;
}

TEST(IdPatternTest, DerivesOrCopiesThePattern) {
  for (const auto& c : scheme_cases()) {
    EXPECT_EQ(make_config(c).id_pattern(), c.expected) << c.name;
  }
}

struct MatchCase {
  const char* scheme;  // name of a SchemeCase
  std::string id;
  bool matches;
};

// Each row compiles the pattern of its named scheme and searches one identifier. Without
// categories the group is empty, so "REQ--0001" matches; with zero padding `\d{0,}` accepts no
// digits at all, so "REQ-SYS-" matches.
TEST(IdPatternTest, CompiledPatternSearchesIdentifiers) {
  const std::vector<MatchCase> cases = {
      {"default_one_category", "REQ-SYS-0001", true},
      {"default_one_category", "REQ-SYS-12345", true},
      {"default_one_category", "REQ-SYS-001", false},
      {"default_one_category", "REQ-HW-0001", false},
      {"default_one_category", "req-sys-0001", false},
      // A final newline must not slip past the end anchor.
      {"default_one_category", "REQ-SYS-0001\n", false},
      // Unicode-aware \d: Arabic-Indic digits are decimal digits.
      {"default_one_category", "REQ-SYS-\u0660\u0661\u0662\u0663", true},
      {"no_categories", "REQ--0001", true},
      {"no_categories", "REQ-SYS-0001", false},
      {"escaped_prefix_keys_in_byte_order", "A.B_SUB-1_123", true},
      {"escaped_prefix_keys_in_byte_order", "AxB_SW_123", false},
      {"escaped_prefix_keys_in_byte_order", "A.B_HW_12", false},
      {"empty_prefix_and_separator", "SYS0001", true},
      {"zero_padding_zero", "REQ-SYS-", true},
      {"non_ascii_key_copied", "REQ-Système-0001", true},
      {"all_metacharacters_escaped", R"(\.+*?()|[]{}^$#&-~ a/b_c 42)", true},
      // Explicit patterns are searched, not anchored.
      {"explicit_pattern_unchanged", "XSYSX", true},
      {"explicit_pattern_unchanged", "REQ-HW-0001", false},
      {"explicit_empty_pattern", "anything", true},
  };
  for (const auto& m : cases) {
    const SchemeCase* scheme = nullptr;
    for (const auto& c : scheme_cases()) {
      if (std::string(c.name) == m.scheme) scheme = &c;
    }
    // Stops on a misspelt scheme name before the pointer is dereferenced below.
    ASSERT_NE(scheme, nullptr) << m.scheme;
    auto regex = compile_id_pattern(make_config(*scheme));
    ASSERT_TRUE(regex.has_value()) << m.scheme << ": " << regex.error().message();
    // The result has two layers: whether the search could run, and whether it found a match. Both
    // need checking, because a failed search is not the same as "no match".
    auto found = regex->is_match(m.id);
    ASSERT_TRUE(found.has_value()) << m.scheme;
    EXPECT_EQ(*found, m.matches) << m.scheme << " on " << m.id;
  }
}

TEST(IdPatternTest, InvalidExplicitPatternNamesThePattern) {
  // The open group makes the pattern invalid. `expected` is left empty because this test does not
  // read it.
  SchemeCase c{"bad", "REQ-(", "REQ", "-", 4, {}, ""};
  auto regex = compile_id_pattern(make_config(c));
  ASSERT_FALSE(regex.has_value());
  const auto* error = regex.error().get_if<model::errors::InvalidIdPattern>();
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->pattern, "REQ-(");
  // The reason comes from the regex engine, so its wording is left free; below, rfind(..., 0) == 0
  // checks just the start of the message.
  EXPECT_FALSE(error->source.message.empty());
  EXPECT_EQ(regex.error().message().rfind("invalid id pattern regex `REQ-(`: ", 0), 0u)
      << regex.error().message();
}

// 65536 is one above the limit. The message quotes the derived pattern and then names the
// configuration key, so a user can find the setting behind a pattern they never wrote.
TEST(IdPatternTest, ZeroPaddingBeyondTheLimitIsRefusedNamingTheKey) {
  SchemeCase c{"wide", std::nullopt, "REQ", "-", 65536, {"SYS"}, ""};
  auto regex = compile_id_pattern(make_config(c));
  ASSERT_FALSE(regex.has_value());
  EXPECT_EQ(regex.error().message(),
            "invalid id pattern regex `^REQ\\-(SYS)\\-\\d{65536,}$`: "
            "`identification.zero_padding` is 65536, but at most 65535 digits are supported");

  // The limit itself is still accepted.
  c.zero_padding = 65535;
  EXPECT_TRUE(compile_id_pattern(make_config(c)).has_value());

  // An explicit pattern does not use the padding, so the pattern still compiles.
  c.id_pattern = "^REQ";
  c.zero_padding = std::numeric_limits<std::size_t>::max();
  EXPECT_TRUE(compile_id_pattern(make_config(c)).has_value());
}

// An absent `width` marks a padding that must be refused. Zero is a valid width and not a sign of
// "none", which is why the table uses optional.
TEST(ZeroPaddingTest, WidthUpToTheLimit) {
  struct Case {
    std::size_t padding;
    std::optional<std::size_t> width;
  };
  const std::vector<Case> cases = {{0, 0},
                                   {4, 4},
                                   {65535, 65535},
                                   {65536, std::nullopt},
                                   {std::numeric_limits<std::size_t>::max(), std::nullopt}};
  for (const auto& c : cases) {
    IdentificationScheme scheme;
    scheme.zero_padding = c.padding;
    auto width = zero_padding_width(scheme);
    if (c.width) {
      ASSERT_TRUE(width.has_value()) << c.padding;
      EXPECT_EQ(*width, *c.width);
    } else {
      ASSERT_FALSE(width.has_value()) << c.padding;
      // This is the same reason that compile_id_pattern puts after the pattern in its message.
      EXPECT_EQ(width.error(), "`identification.zero_padding` is " + std::to_string(c.padding) +
                                   ", but at most 65535 digits are supported");
    }
  }
}

}  // namespace
}  // namespace vell::config
