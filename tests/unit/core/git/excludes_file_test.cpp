/*
 * Checks which file is taken for git's global excludes file: the defaults first, then
 * `core.excludesFile`. The steps change the environment and the global configuration, so their
 * order matters and both are put back.
 */
#include "core/git/excludes_file.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "test_repo.hpp"

namespace vell::git {
namespace {

using testing::isolated_home;
using testing::TestRepo;

TEST(GlobalExcludesFileTest, ConfiguredFileFirstThenTheXdgAndHomeDefaults) {
  TestRepo repo;
  // The isolated home sets XDG_CONFIG_HOME.
  EXPECT_EQ(global_excludes_file(repo.dir()), isolated_home() / ".config" / "git" / "ignore");

  ::setenv("XDG_CONFIG_HOME", "", 1);
  // An empty variable counts as unset, which leaves `.config` in the home directory.
  EXPECT_EQ(global_excludes_file(repo.dir()), isolated_home() / ".config" / "git" / "ignore");
  ::setenv("XDG_CONFIG_HOME", (isolated_home() / "xdg").c_str(), 1);
  EXPECT_EQ(global_excludes_file(repo.dir()), isolated_home() / "xdg" / "git" / "ignore");
  ::setenv("XDG_CONFIG_HOME", (isolated_home() / ".config").c_str(), 1);

  repo.git({"config", "--global", "core.excludesFile", "~/global-ignore"});
  EXPECT_EQ(global_excludes_file(repo.dir()), isolated_home() / "global-ignore");
  // The repository's own setting wins over the global one.
  repo.git({"config", "core.excludesFile", "~/my-ignore"});
  EXPECT_EQ(global_excludes_file(repo.dir()), isolated_home() / "my-ignore");
  repo.git({"config", "core.excludesFile", "rules/ignore"});
  // A relative value starts at the repository, not at home.
  EXPECT_EQ(global_excludes_file(repo.dir()), repo.dir() / "rules" / "ignore");
  repo.git({"config", "--global", "--unset", "core.excludesFile"});
}

}  // namespace
}  // namespace vell::git
