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
  for (const model::Diagnostic& d : lint_requirements(set)) {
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
