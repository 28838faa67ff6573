// Rewrites of existing item files replace the file as a whole: the mode stays, a linked item
// file keeps its link and gets the new text at the link's target, and no temporary file is
// left beside either.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/repository/requirement_set.hpp"
#include "repo_test_support.hpp"

namespace vell::repository {
namespace {

namespace fs = std::filesystem;
using testing::golden_dir;
using testing::read_text;
using testing::ScratchDir;

// Directory iteration has no fixed order, so the names are sorted before they are compared with an
// exact list. Hidden entries are listed too, so a leftover temporary file would show up even under
// a dotted name.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// `fs::status` follows symbolic links, so this gives the mode of the file a link leads to, not of
// the link itself.
fs::perms mode_of(const fs::path& path) { return fs::status(path).permissions(); }

TEST(RehashGaps, LinkedItemFileKeepsItsLinkAndModes) {
  ScratchDir dir;
  dir.copy_golden("edits");
  const fs::path requirements = dir.path() / ".vell/requirements";
  const fs::path linked = requirements / "REQ-SYS-0001.toml";
  const fs::path target = dir.path() / "kept-elsewhere/REQ-SYS-0001.toml";
  fs::create_directories(target.parent_path());
  // The item moves out of the requirements folder and a link takes its old name, so loading still
  // finds it there while its bytes live elsewhere.
  fs::rename(linked, target);
  fs::create_symlink(target, linked);
  const fs::path plain = requirements / "REQ-SYS-0002.toml";
  // The modes are 0640 and 0604. No single umask gives both to newly created files, so a rewrite
  // that forgot to carry the old mode over would fail at least one check.
  const auto target_mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  const auto plain_mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read;
  fs::permissions(target, target_mode);
  fs::permissions(plain, plain_mode);

  auto set = RequirementSet<>::load_from_repo_root(dir.path());
  ASSERT_TRUE(set.has_value()) << set.error().message();
  ASSERT_TRUE(set->diagnostics.empty());
  auto written = set->rehash(true);
  ASSERT_TRUE(written.has_value()) << written.error().message();

  const fs::path expected = golden_dir() / "edits.rehashed/.vell/requirements";
  EXPECT_TRUE(fs::is_symlink(linked));
  // `read_symlink` returns the stored link text, so this also catches a link that was recreated
  // with another target.
  EXPECT_EQ(fs::read_symlink(linked), target);
  EXPECT_EQ(read_text(target), read_text(expected / "REQ-SYS-0001.toml"));
  EXPECT_EQ(read_text(plain), read_text(expected / "REQ-SYS-0002.toml"));
  EXPECT_EQ(mode_of(target), target_mode);
  EXPECT_EQ(mode_of(plain), plain_mode);
  // The exact lists of both folders show that nothing extra stays next to the link or next to its
  // target.
  EXPECT_EQ(
      names_in(requirements),
      (std::vector<std::string>{"REQ-SYS-0001.toml", "REQ-SYS-0002.toml", "REQ-SYS-0003.toml"}));
  EXPECT_EQ(names_in(target.parent_path()), std::vector<std::string>{"REQ-SYS-0001.toml"});
}

}  // namespace
}  // namespace vell::repository
