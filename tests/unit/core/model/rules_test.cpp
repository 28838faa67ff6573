/*
 * Checks the rule table as a whole, against golden JSON and text, and rule by rule through lookup
 * by code. The golden tests render `rules::all()` in its own order, so adding, moving or rewording
 * a rule also means updating `rules.json` and `rules.txt`. Lookup gives a null pointer for an
 * unknown code, so the tests check it before reading a rule.
 */
#include "core/model/rules.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "golden.hpp"

namespace vell::model {
namespace {

using testing::pretty_json;
using testing::read_golden;

TEST(RulesTest, TableAsJsonMatchesGolden) {
  EXPECT_EQ(pretty_json(rules::all()) + "\n", read_golden("rules.json"));
}

TEST(RulesTest, TableAsTextMatchesGolden) {
  std::string text;
  for (const Rule& rule : rules::all()) {
    // The blank line goes between rules only, not before the first or after the last.
    if (!text.empty()) text += '\n';
    text += fmt::format("{} [{}]\n  summary: {}\n  fix: {}\n", rule.code,
                        severity_name(rule.severity), rule.summary, rule.fix);
  }
  EXPECT_EQ(text, read_golden("rules.txt"));
}

TEST(RulesTest, LookupIsExactAndCaseSensitive) {
  struct Case {
    std::string code;
    bool found;
  };
  // The last code is built with an explicit length of 6, since its NUL would otherwise end the
  // text and leave the known code `VL001`.
  const Case cases[] = {
      {"VL001", true},   {"VL031", true},  {"VL100", true},   {"VL102", true},
      {"vl021", false},  {"Vl021", false}, {"VL032", false},  {"VL099", false},
      {"VL103", false},  {"VL00", false},  {"VL0011", false}, {" VL001", false},
      {"VL001 ", false}, {"", false},      {"VL", false},     {std::string("VL001\0", 6), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const Rule* rule = rules::rule(c.code);
    EXPECT_EQ(rule != nullptr, c.found);
    if (rule != nullptr) {
      EXPECT_EQ(rule->code, c.code);
    }
  }
}

TEST(RulesTest, Vl021IsTheRehashWarning) {
  const Rule* rule = rules::rule("VL021");
  ASSERT_NE(rule, nullptr);
  EXPECT_EQ(rule->severity, Severity::kWarning);
  EXPECT_EQ(rule->fix, "Run `vell rehash`.");
}

TEST(RulesTest, SingleRuleJsonKeepsBackticks) {
  const Rule* rule = rules::rule("VL100");
  ASSERT_NE(rule, nullptr);
  EXPECT_EQ(
      pretty_json(*rule),
      "{\n"
      "  \"code\": \"VL100\",\n"
      "  \"severity\": \"error\",\n"
      "  \"summary\": \"file could not be read or parsed (syntax error, unknown or missing "
      "field)\",\n"
      "  \"fix\": \"Fix the TOML at the reported line; `vell schema <kind>` lists the allowed "
      "fields.\"\n"
      "}");
}

}  // namespace
}  // namespace vell::model
