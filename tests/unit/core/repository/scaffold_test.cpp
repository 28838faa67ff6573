// A scaffolded requirement carries the configured defaults and the next id of its category;
// the set's own allocators look only at what loaded.

#include <gtest/gtest.h>

#include "core/repository/edit_toml_file.hpp"
#include "core/repository/requirement_set.hpp"
#include "repo_test_support.hpp"

namespace vell::repository {
namespace {

using testing::ScratchDir;

TEST(Scaffold, FillsTheConfiguredDefaults) {
  ScratchDir dir;
  dir.copy_golden("sample");
  auto set = RequirementSet<>::load_from_repo_root(dir.path());
  ASSERT_TRUE(set.has_value()) << set.error().message();

  auto made = set->scaffold_requirement("SYS", "Functional", "Title", "Statement", "Why");
  ASSERT_TRUE(made.has_value()) << made.error().message;
  // REQ-SYS-0005 failed to parse, so its number is free as far as allocation knows.
  EXPECT_EQ(made->id.str(), "REQ-SYS-0004");
  EXPECT_EQ(made->category, "SYS");
  EXPECT_EQ(made->type, "Functional");
  EXPECT_EQ(made->title, "Title");
  EXPECT_EQ(made->statement, "Statement");
  // The optional strings are compared directly with literals, which also fails when they are
  // empty, so this line checks both that a rationale is present and what it says.
  EXPECT_EQ(made->rationale, "Why");
  EXPECT_EQ(made->state, "Draft");
  EXPECT_EQ(made->priority, "Medium");
  EXPECT_EQ(made->verification.method, "Test");
  EXPECT_EQ(made->verification.level, "System");
  EXPECT_EQ(made->verification.phase, "Development");
  // A new requirement starts with no stored hash, no approval and no activities. The empty
  // activity list is also what makes the activity id checked at the end of this test number 01.
  EXPECT_FALSE(made->content_hash.has_value());
  EXPECT_FALSE(made->approval.has_value());
  EXPECT_TRUE(made->verification.activities.empty());

  // HW shows that numbering runs per category: it starts at 0001 although SYS has already reached
  // 0004. The verification level differs as well, Unit here against System above, so that default
  // depends on the category.
  auto no_rationale = set->scaffold_requirement("HW", "Functional", "T", "S", std::nullopt);
  ASSERT_TRUE(no_rationale.has_value());
  EXPECT_EQ(no_rationale->id.str(), "REQ-HW-0001");
  EXPECT_FALSE(no_rationale->rationale.has_value());
  EXPECT_EQ(no_rationale->verification.level, "Unit");

  // A failed allocation becomes the text "failed", so it shows up as a plain mismatch instead of
  // reading a value that is not there.
  EXPECT_EQ(set->next_stakeholder_id().value_or("failed"), "STK-0002");
  EXPECT_EQ(set->next_need_id().value_or("failed"), "NEED-0002");
  // The activity id is built from the requirement passed in: REQ-SYS-0004 without activities gives
  // VA-SYS-0004-01.
  EXPECT_EQ(set->next_activity_id(*made), "VA-SYS-0004-01");
}

TEST(Scaffold, SetWithoutRequirements) {
  ScratchDir dir;
  dir.write(".vell/config.toml", testing::minimal_config());
  std::filesystem::create_directories(dir.path() / ".vell/requirements");
  dir.write(".vell/needs/NEED-0001.toml",
            "id = \"NEED-0001\"\ntitle = \"t\"\nstate = \"s\"\nstatement = \"x\"\n");
  auto set = RequirementSet<>::load_from_repo_root(dir.path());
  ASSERT_TRUE(set.has_value()) << set.error().message();
  auto stamped = set->prepare_baseline_stamp("Ann", util::Date{2025, 1, 2});
  ASSERT_TRUE(stamped.has_value());
  // The set does hold a need, yet nothing changes, because a baseline stamp edits requirement
  // files only.
  EXPECT_TRUE(stamped->changed().empty());
  // The need file has no content_hash line, and passing true asks for missing hashes too, so the
  // need is the one entry listed.
  const auto stale = set->stale_hashes(true);
  ASSERT_EQ(stale.size(), 1u);
  EXPECT_EQ(stale[0].entity, model::EntityRef(model::NeedId("NEED-0001")));
}

}  // namespace
}  // namespace vell::repository
