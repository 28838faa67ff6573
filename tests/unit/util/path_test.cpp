/*
 * Checks path helpers that go by components instead of raw text: splitting, ordering, prefix
 * tests, taking off a root, joining and display. Doubled and trailing separators and inner dots
 * make no difference to them, but a leading dot is a component of its own, so "./x" and "x" are
 * different paths.
 */
#include "util/path.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vell::util {
namespace {

namespace fs = std::filesystem;

TEST(PathComponents, NormalisesSeparatorsAndDots) {
  struct Case {
    std::string path;
    // Views of string literals, which outlive the test.
    std::vector<std::string_view> components;
  };
  const std::vector<Case> cases = {
      {"", {}},
      {"a/b", {"a", "b"}},
      {"a//b/", {"a", "b"}},
      {"./a/./b", {".", "a", "b"}},
      {"/x/y", {"/", "x", "y"}},
      {"//x", {"/", "x"}},
      {"a/../b", {"a", "..", "b"}},
      {".", {"."}},
  };
  for (const Case& c : cases) EXPECT_EQ(path_components(c.path), c.components) << c.path;
}

TEST(PathCompare, ComponentWiseBytewiseOrder) {
  std::vector<fs::path> paths = {"a-b.toml", "a.rs",  "a/b.toml", "b", "a",
                                 "A/z",      "a/b/c", "\xC3\xA9", "z"};
  // Plain text order would put a-b.toml before a/b.toml, since '-' is a lower byte than '/'. By
  // components, "a" is compared with "a-b.toml" and, being its prefix, comes first. Bytes count as
  // unsigned, so \xC3 sorts after 'z'.
  std::stable_sort(paths.begin(), paths.end(), PathLess{});
  // a/b/c before a/b.toml: the component b is a prefix of b.toml.
  const std::vector<fs::path> expected = {"A/z",  "a", "a/b/c", "a/b.toml", "a-b.toml",
                                          "a.rs", "b", "z",     "\xC3\xA9"};
  EXPECT_EQ(paths, expected);
  EXPECT_EQ(compare_paths(std::string_view("a/b"), std::string_view("a//b/")),
            std::strong_ordering::equal);
  EXPECT_TRUE(paths_equal("x/./y", "x/y"));
  EXPECT_FALSE(paths_equal("./x", "x"));
  EXPECT_EQ(compare_paths(fs::path("a"), fs::path("a/b")), std::strong_ordering::less);
}

TEST(PathStartsWith, WholeComponentsOnly) {
  EXPECT_TRUE(path_starts_with(".vell/requirements/a.toml", ".vell/requirements"));
  EXPECT_TRUE(path_starts_with(".vell/requirements/a.toml", ".vell/requirements/"));
  EXPECT_FALSE(path_starts_with(".vell/requirements-old/a.toml", ".vell/requirements"));
  // An empty prefix has no components to differ in.
  EXPECT_TRUE(path_starts_with("x", ""));
}

TEST(StripRoot, GivesTheRelativeRest) {
  struct Case {
    std::string root;
    std::string path;
    // No value means that the path is not below the root; an empty string means that it is the
    // root itself.
    std::optional<std::string> rest;
  };
  const std::vector<Case> cases = {
      {".", "./x", "x"},
      {".", "./.vell/requirements/SYS/REQ-SYS-0001.toml",
       ".vell/requirements/SYS/REQ-SYS-0001.toml"},
      {".", "x", std::nullopt},
      {"repo", "repo/a/b.toml", "a/b.toml"},
      {"repo/", "repo//a", "a"},
      {"repo", "repo", ""},
      {"repo", "repository/a", std::nullopt},
      {"/abs/root", "/abs/root/f", "f"},
      {"/abs/root", "abs/root/f", std::nullopt},
      {"/", "/a//b", "a/b"},
      {"", "/a", "/a"},
      {"/abs", "/abs/./f/.", "f"},
  };
  for (const Case& c : cases) {
    const auto rest = strip_root(c.path, c.root);
    ASSERT_EQ(rest.has_value(), c.rest.has_value()) << c.root << " " << c.path;
    if (rest) {
      EXPECT_EQ(rest->native(), *c.rest) << c.root << " " << c.path;
    }
    // Both of these fall back to the path as given when it is outside the root: "repository/a"
    // under "repo" stays whole.
    EXPECT_EQ(relative_to_root(c.path, c.root).native(), c.rest ? *c.rest : c.path);
    EXPECT_EQ(relative_text(c.path, c.root), c.rest ? *c.rest : c.path);
  }
}

TEST(JoinedPrefix, IsWhatAPathJoinedBelowTheFolderStartsWith) {
  // "a" needs a separator added, "a/" and "/" already end in one, and the empty folder must give
  // none, or the name would become absolute.
  for (const char* dir : {"a", "a/b", "a/", "/", ""}) {
    const fs::path folder(dir);
    EXPECT_EQ(joined_prefix(folder) + "name", (folder / "name").native()) << dir;
  }
}

TEST(PathDisplay, ReplacesInvalidBytes) {
  EXPECT_EQ(path_display("dir/\xC3\xA9.toml"), "dir/\xC3\xA9.toml");
  // \xFF cannot occur in UTF-8, so it becomes the three bytes of U+FFFD.
  EXPECT_EQ(path_display("dir/\xFF.toml"), "dir/\xEF\xBF\xBD.toml");
}

}  // namespace
}  // namespace vell::util
