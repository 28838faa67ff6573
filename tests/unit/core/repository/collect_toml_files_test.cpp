// Listing item files: which names count, the component-wise order, and walks through
// symbolic links that come back to a directory already entered.

#include "core/repository/collect_toml_files.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "repo_test_support.hpp"

namespace vell::repository {
namespace {

using testing::ScratchDir;

std::vector<std::string> listed(const ScratchDir& dir) {
  auto files = collect_toml_files(dir.path());
  EXPECT_TRUE(files.has_value()) << (files ? "" : files.error().message());
  std::vector<std::string> out;
  if (!files) return out;
  for (const auto& path : *files) out.push_back(path.lexically_relative(dir.path()).string());
  return out;
}

TEST(CollectTomlFiles, ListsTomlNamesOnlyInComponentOrder) {
  ScratchDir dir;
  for (const char* name :
       {"a-b.toml", "a/b.toml", "a/c/d.toml", "x.TOML", "x.toml.bak", ".toml", "notes.txt",
        ".hidden/REQ-1.toml", ".dot.toml", "folder.toml/in.toml", "B.toml", "a..toml"}) {
    dir.write(name, "x = 1\n");
  }
  EXPECT_EQ(listed(dir),
            (std::vector<std::string>{".dot.toml", ".hidden/REQ-1.toml", "B.toml", "a/b.toml",
                                      "a/c/d.toml", "a-b.toml", "a..toml", "folder.toml/in.toml"}));
}

TEST(CollectTomlFiles, FollowsLinksButEntersEachDirectoryOnce) {
  ScratchDir dir;
  dir.write("real/REQ-1.toml", "x = 1\n");
  std::filesystem::create_directory_symlink(dir.path() / "real", dir.path() / "via-link");
  // A loop: the directory contains a link to itself.
  std::filesystem::create_directory_symlink(dir.path() / "real", dir.path() / "real/again");
  std::filesystem::create_symlink(dir.path() / "missing.toml", dir.path() / "dangling.toml");
  // The same directory reached by two names is listed under the first name met in the
  // walk's order, which the file system decides; only the count is fixed.
  const auto files = listed(dir);
  std::size_t req_files = 0;
  for (const auto& file : files) req_files += file.ends_with("REQ-1.toml") ? 1 : 0;
  EXPECT_EQ(req_files, 1u);
  // A dangling link is not a directory; it is listed and fails later, when read.
  EXPECT_NE(std::find(files.begin(), files.end(), "dangling.toml"), files.end());
}

TEST(CollectTomlFiles, MissingDirectoryIsAnIoErrorNamingIt) {
  ScratchDir dir;
  auto files = collect_toml_files(dir.path() / "absent");
  ASSERT_FALSE(files.has_value());
  const auto* io = files.error().get_if<model::errors::Io>();
  ASSERT_NE(io, nullptr);
  EXPECT_EQ(io->path, dir.path() / "absent");
}

}  // namespace
}  // namespace vell::repository
