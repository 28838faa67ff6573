/*
 * Runs two lookups on real files in a scratch directory: a search down a tree of requirement files
 * for one activity id, and a walk up from a directory to the nearest configuration. Both return a
 * result around an optional, so there are three outcomes to tell apart: an error, a success with
 * nothing found, and a success with a value. The tests therefore assert the outer result first and
 * look into the optional only after that. One requirement text serves most searches, and one base
 * configuration text serves the walks.
 */
#include "core/verification/activity_lookup.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/config_fixture.hpp"
#include "support/scratch_dir.hpp"

namespace vell::verification {
namespace {

namespace fs = std::filesystem;

using test_support::ScratchDir;

// The first activity has an id and the second has none, so one text covers both a match by id and
// a match on the empty id.
constexpr const char* kRequirement = R"(id = "SYS-001"
title = "Start-up"
statement = "The system shall start."

[verification]
method = "test"

[[verification.activities]]
id = "VA-SYS-001-01"
name = "Cold start"
status = "planned"

[[verification.activities]]
name = "no id"
)";

TEST(ActivityLookup, FindsTheActivityInANestedRequirementFile) {
  ScratchDir dir;
  dir.write("SYS/SYS-001.toml", kRequirement);
  auto found = scan_dir_for_activity(dir.path(), "VA-SYS-001-01");
  ASSERT_TRUE(found) << found.error();
  ASSERT_TRUE(found->has_value());
  const ActivityInfo& info = **found;
  EXPECT_EQ(info.requirement_file, dir.path() / "SYS" / "SYS-001.toml");
  EXPECT_EQ(info.requirement_id, "SYS-001");
  EXPECT_EQ(info.requirement_title, "Start-up");
  EXPECT_EQ(info.activity_name, "Cold start");
  EXPECT_EQ(info.activity_status, "planned");
  // The requirement has no procedure key, which must come back as an absent value and not as an
  // empty string.
  EXPECT_FALSE(info.activity_procedure.has_value());
}

TEST(ActivityLookup, AnEmptyIdMatchesAnActivityWithoutAStringId) {
  ScratchDir dir;
  dir.write("SYS-001.toml", kRequirement);
  auto found = scan_dir_for_activity(dir.path(), "");
  ASSERT_TRUE(found) << found.error();
  ASSERT_TRUE(found->has_value());
  // The name shows which entry matched: the first activity has a non-empty id, so only the second
  // can answer to the empty one.
  EXPECT_EQ((*found)->activity_name, "no id");
}

TEST(ActivityLookup, UnknownActivityIsNothing) {
  ScratchDir dir;
  dir.write("SYS-001.toml", kRequirement);
  auto found = scan_dir_for_activity(dir.path(), "VA-NOPE");
  ASSERT_TRUE(found) << found.error();
  EXPECT_FALSE(found->has_value());
}

TEST(ActivityLookup, OnlyFilesEndingInLowerCaseTomlAreRead) {
  ScratchDir dir;
  // Either of these two texts would fail the search if it were parsed, so a success shows that
  // both were skipped. The last path has a directory with the .toml ending, which must be entered
  // and not read as a file.
  dir.write("broken.TOML", "not [ toml");
  dir.write("export.csv", "not [ toml");
  dir.write("dir.toml/SYS-001.toml", kRequirement);
  auto found = scan_dir_for_activity(dir.path(), "VA-SYS-001-01");
  ASSERT_TRUE(found) << found.error();
  EXPECT_TRUE(found->has_value());
}

TEST(ActivityLookup, ABrokenTomlFileFailsTheSearch) {
  ScratchDir dir;
  dir.write("broken.toml", "not [ toml");
  auto found = scan_dir_for_activity(dir.path(), "VA-ANY");
  ASSERT_FALSE(found);
  // rfind with position 0 returns 0 only when the message starts with this prefix. The parser's
  // own words after it are left open.
  EXPECT_EQ(
      found.error().rfind("cannot parse `" + (dir.path() / "broken.toml").string() + "`: ", 0), 0u)
      << found.error();
}

TEST(ActivityLookup, AMissingDirectoryCannotBeRead) {
  ScratchDir dir;
  auto found = scan_dir_for_activity(dir.path() / "missing", "VA-ANY");
  ASSERT_FALSE(found);
  EXPECT_EQ(
      found.error().rfind("cannot read directory `" + (dir.path() / "missing").string() + "`: ", 0),
      0u)
      << found.error();
}

TEST(ActivityLookup, ASymlinkLoopEndsTheSearch) {
  ScratchDir dir;
  dir.write("a/SYS-001.toml", "id = \"SYS-001\"\n");
  // The link points back to the directory that holds it, so a/loop/loop/... never runs out of
  // names. The id looked for is absent, so no early match can end the walk.
  fs::create_directory_symlink(dir.path() / "a", dir.path() / "a" / "loop");
  auto found = scan_dir_for_activity(dir.path(), "VA-ANY");
  ASSERT_TRUE(found) << found.error();
  EXPECT_FALSE(found->has_value());
}

const std::string& kConfig = test_support::config_fixture();

TEST(RequirementsDir, NoConfigurationUpToTheRootIsNothing) {
  ScratchDir dir;
  auto found = find_requirements_dir_from(dir.path());
  ASSERT_TRUE(found) << found.error();
  EXPECT_FALSE(found->has_value());
}

TEST(RequirementsDir, TheNearestConfigurationWinsAndADirectoryNamedLikeItIsPassedOver) {
  ScratchDir dir;
  dir.write(".vell/config.toml", kConfig);
  dir.write("inner/.vell/config.toml", kConfig + "\n[repository]\nrequirements_dir = \"reqs\"\n");
  // Going up from deeper, the walk meets a directory named config.toml, then the file in inner,
  // and must stop there before the outermost configuration.
  fs::create_directories(dir.path() / "inner" / "deeper" / ".vell" / "config.toml");
  auto found = find_requirements_dir_from(dir.path() / "inner" / "deeper");
  ASSERT_TRUE(found) << found.error();
  ASSERT_TRUE(found->has_value());
  // A relative requirements_dir is joined to the directory that holds .vell, not to .vell or to
  // the starting point. The test never creates reqs, so the result does not depend on it existing.
  EXPECT_EQ(**found, dir.path() / "inner" / "reqs");
}

TEST(RequirementsDir, AConfigurationThatFailsToLoadEndsTheWalk) {
  ScratchDir dir;
  // This outer configuration would give an answer if the walk went on past the one that fails.
  dir.write(".vell/config.toml", kConfig);
  dir.write("inner/.vell/config.toml", "schema_version = 2\n");
  auto found = find_requirements_dir_from(dir.path() / "inner");
  ASSERT_FALSE(found);
  EXPECT_NE(found.error().find("schema"), std::string::npos) << found.error();
}

}  // namespace
}  // namespace vell::verification
