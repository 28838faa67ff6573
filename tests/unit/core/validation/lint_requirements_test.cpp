// Rules whose outcome depends on the configuration alone: the id pattern is searched, not
// matched whole, and an empty vocabulary accepts nothing.

#include "core/validation/lint_requirements.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memory_set.hpp"

namespace vell::validation {
namespace {

using testing::linked;
using testing::memory_set;

std::vector<std::string> codes_and_messages(const repository::RequirementSetData& set) {
  std::vector<std::string> out;
  const auto found = lint_requirements(set);
  if (!found) return {"error: " + found.error().message()};
  for (const model::Diagnostic& d : *found) {
    out.push_back(std::string(d.code()) + " " + d.subject()->id() + ": " + d.message());
  }
  return out;
}

TEST(LintRequirements, IdPatternIsSearchedWithItsOwnAnchoring) {
  auto set = memory_set({linked("XREQ-1", "ROOT"), linked("ABC", "ROOT")}, "REQ-\\d");
  set.config.types.allowed = {""};
  set.config.lifecycle.states = {""};
  set.config.priority.levels = {""};
  set.config.verification.levels = {""};
  set.config.verification.phases = {""};
  EXPECT_EQ(
      codes_and_messages(set),
      std::vector<std::string>{"VL001 ABC: ID `ABC` does not match the ID pattern `REQ-\\d`"});
}

// A pattern that runs the engine out of its budget on an identifier has no verdict on it:
// that is the configuration's error, not a finding, whatever the number of threads.
TEST(LintRequirements, AnIdPatternThatCannotDecideIsAnError) {
  std::vector<model::Requirement> requirements;
  for (int i = 0; i < 100; ++i) requirements.push_back(linked("a" + std::to_string(i), "ROOT"));
  const std::string undecided = std::string(30, 'a') + "b";  // matches the second branch
  requirements.push_back(linked(undecided, "ROOT"));
  requirements.push_back(linked("z" + std::string(30, 'a') + "b", "ROOT"));
  const auto set = memory_set(requirements, "^(a|a)*c$|^a*b|^a\\d");
  for (const std::size_t threads : {1u, 4u}) {
    const auto found = lint_requirements(set, threads);
    ASSERT_FALSE(found.has_value()) << threads;
    EXPECT_EQ(found.error().message(),
              "invalid id pattern regex `^(a|a)*c$|^a*b|^a\\d`: cannot tell whether the ID `" +
                  undecided + "` matches it: match limit exceeded")
        << threads;
  }
}

TEST(LintRequirements, EmptyVocabulariesAndCategoriesAcceptNothing) {
  auto set = memory_set({linked("R1", "ROOT")});
  set.config.categories.clear();
  set.requirements.begin()->second.criticality = "";
  EXPECT_EQ(codes_and_messages(set), (std::vector<std::string>{
                                         "VL002 R1: unknown category `ROOT`",
                                         "VL003 R1: unknown requirement type ``",
                                         "VL004 R1: invalid lifecycle state ``",
                                         "VL005 R1: invalid priority ``",
                                         "VL006 R1: invalid criticality ``",
                                         "VL024 R1: invalid verification level ``",
                                         "VL025 R1: invalid verification phase ``",
                                     }));
}

}  // namespace
}  // namespace vell::validation
