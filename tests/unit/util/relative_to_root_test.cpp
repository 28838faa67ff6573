/*
 * Checks that a root is removed from the front of a path by whole components, and that a path
 * outside the root comes back unchanged.
 */
#include <gtest/gtest.h>

#include "util/path.hpp"

namespace vell::util {
namespace {

struct PathCase {
  std::string path;
  std::string root;
  std::string expected;
};

class RelativeToRoot : public ::testing::TestWithParam<PathCase> {};

TEST_P(RelativeToRoot, StripsTheRootComponentByComponent) {
  EXPECT_EQ(util::relative_to_root(GetParam().path, GetParam().root).string(), GetParam().expected);
}

// "/repository" begins with the letters of "/repo" but is a different component, so nothing is
// stripped. A trailing slash on the root makes no difference, and "../up" is not under ".".
INSTANTIATE_TEST_SUITE_P(Paths, RelativeToRoot,
                         ::testing::Values(PathCase{"./.vell/requirements/SYS-001.toml", ".",
                                                    ".vell/requirements/SYS-001.toml"},
                                           PathCase{"/repo/.vell/x.toml", "/repo", ".vell/x.toml"},
                                           PathCase{"/repo/.vell/x.toml", "/repo/", ".vell/x.toml"},
                                           PathCase{"/repository/x.toml", "/repo",
                                                    "/repository/x.toml"},
                                           PathCase{"other/x.toml", ".", "other/x.toml"},
                                           PathCase{"../up/x.toml", ".", "../up/x.toml"}));

}  // namespace
}  // namespace vell::util
