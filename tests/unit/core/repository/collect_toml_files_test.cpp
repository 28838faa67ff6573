// Listing item files: which names count, the component-wise order, and walks through
// symbolic links, loops included.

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

// Each file is listed once, under the first path in walk order that reaches it, whatever
// order the file system lists names in and however many links lead to it.
TEST(CollectTomlFiles, ListsEachFileOnceUnderTheFirstPathThatReachesIt) {
  ScratchDir dir;
  dir.write("real/REQ-1.toml", "x = 1\n");
  dir.write("real/sub/REQ-2.toml", "x = 1\n");
  std::filesystem::create_directory_symlink(dir.path() / "real", dir.path() / "via-link");
  std::filesystem::create_directory_symlink(dir.path() / "real/sub", dir.path() / "a-sub");
  std::filesystem::create_directory_symlink(dir.path() / "real", dir.path() / "real/again");
  std::filesystem::create_directory_symlink(dir.path(), dir.path() / "real/root.toml");
  std::filesystem::create_symlink(dir.path() / "real/REQ-1.toml", dir.path() / "real/z.toml");
  std::filesystem::create_symlink(dir.path() / "missing.toml", dir.path() / "dangling.toml");
  // A dangling link is not a directory; it is listed and fails later, when read.
  EXPECT_EQ(listed(dir), (std::vector<std::string>{"a-sub/REQ-2.toml", "dangling.toml",
                                                   "real/REQ-1.toml"}));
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
