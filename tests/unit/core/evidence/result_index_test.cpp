/*
 * Checks ResultIndex against a brute-force answer. Random results and patterns are built from a
 * word list, the index matches them in one call, and the list it gives for each pattern is
 * compared with one made by calling NamePattern::matches on each result in turn. Both tests share
 * this helper and differ in their words. The helper returns how many matches it saw, so that a
 * test can also demand a minimum: two empty lists would agree without proving much.
 */
#include "core/evidence/result_index.hpp"

#include <gtest/gtest.h>

#include <random>

namespace vell::evidence {
namespace {

// The index must offer exactly what checking every result would find, in result order.
// Names and results are built from `words`; returns the number of matches found.
std::size_t expect_index_finds_what_a_full_scan_finds(const std::vector<std::string>& words) {
  // The seed is fixed, but the standard leaves the distributions' output and the order in which
  // arguments draw from it open. Another toolchain may see other names, so the tests set only
  // lower bounds on the count.
  std::mt19937 random(20261216);
  const std::vector<std::string> joins = {".", "::", " > ", "/", "#", "_", " ", "$"};
  const std::vector<std::string> tails = {"", "()", "[1-2]", "[a]", "/0", "/neg", "(x)", "["};
  auto pick = [&](const std::vector<std::string>& from) {
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
  };
  auto name = [&] {
    std::string text = pick(words);
    // Adds up to two more parts: "parse" with one extra part and a tail can become "parse::x[a]".
    for (int parts = std::uniform_int_distribution<int>(0, 2)(random); parts > 0; --parts) {
      text += pick(joins) + pick(words);
    }
    return text + pick(tails);
  };

  std::vector<TestResult> results;
  for (int i = 0; i < 400; ++i) {
    TestResult result;
    result.name = name();
    if (random() % 2) result.classname = pick(words) + pick(joins) + pick(words);
    if (random() % 4 == 0) result.value_param = pick({"1", "2", "neg", "a"});
    results.push_back(std::move(result));
  }
  std::vector<NamePattern> patterns;
  for (int i = 0; i < 400; ++i) {
    std::vector<std::string> aliases;
    if (random() % 4 == 0) aliases.push_back(name());
    std::optional<std::string> case_name;
    // "1", "2", "neg" and "a" can equal a result's value_param, while "1-2" and "x" cannot.
    if (random() % 3 == 0) case_name = pick({"1", "2", "1-2", "neg", "a", "x"});
    patterns.emplace_back(random() % 2 ? pick(words) : name(), aliases, case_name,
                          random() % 5 == 0);
  }
  // Taken only once `patterns` has stopped growing, as a reallocation would leave the pointers
  // dangling.
  std::vector<const NamePattern*> pointers;
  for (const NamePattern& pattern : patterns) pointers.push_back(&pattern);
  const auto matched = ResultIndex(pointers).match(results);
  EXPECT_EQ(matched.size(), patterns.size());
  // EXPECT_EQ does not stop the function, so this keeps matched[p] in range. Returning 0 also
  // fails the caller's minimum.
  if (matched.size() != patterns.size()) return 0;

  std::size_t found = 0;
  for (std::size_t p = 0; p < patterns.size(); ++p) {
    // Filled in ascending order, so the comparison also catches a wrong order or a result listed
    // twice.
    std::vector<std::size_t> scanned;
    for (std::size_t r = 0; r < results.size(); ++r) {
      if (patterns[p].matches(results[r], candidate_names(results[r]))) scanned.push_back(r);
    }
    EXPECT_EQ(matched[p], scanned) << patterns[p].patterns().front().text;
    found += scanned.size();
  }
  return found;
}

TEST(ResultIndexTest, FindsWhatAFullScanFinds) {
  EXPECT_GT(expect_index_finds_what_a_full_scan_finds({"parse", "Parser", "test_x", "x",
                                                       "DISABLED_a", "a", "adds %i", "adds 1",
                                                       "é", ""}),
            1000u)
      << "the generated names should often match";
}

TEST(ResultIndexTest, FindsWhatAFullScanFindsWithoutShortOrTemplateNames) {
  // Without an empty name or a template, only endings as long as some indexed name are
  // looked up: names of several lengths test where that window falls.
  EXPECT_GT(expect_index_finds_what_a_full_scan_finds({"parse", "Parser", "test_x", "xyz",
                                                       "DISABLED_ab", "abc", "adds 1", "é",
                                                       "checks_a_longer_name"}),
            300u)
      << "the generated names should often match";
}

}  // namespace
}  // namespace vell::evidence
