/*
 * Checks which paths a git context reports as changed since a revision, using real repositories on
 * disk. The tests build commits and working-tree edits through `repo_` and compare the list that
 * `changed` returns. That helper opens a new context on every call and turns a failure into a
 * one-element list starting with `error: `, so good results and failures are compared in the same
 * way.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include "core/git/git_context.hpp"
#include "test_repo.hpp"

namespace vell::git {
namespace {

namespace fs = std::filesystem;

class ChangedFilesTest : public testing::RepoTest {
 protected:
  // An empty `root` stands for the top of the test repository.
  std::vector<std::string> changed(std::string_view revision, const fs::path& root = {}) {
    auto paths =
        testing::open_context(root.empty() ? repo_.dir() : root).changed_files_since(revision);
    if (!paths) return {"error: " + paths.error().message()};
    return *paths;
  }
};

TEST_F(ChangedFilesTest, TrackedChangesAndUntrackedFilesThatAreNotIgnored) {
  repo_.write(".gitignore", "build/\n");
  repo_.write("a/b", "1");
  repo_.write("a-b", "1");
  repo_.write("kept.txt", "1");
  repo_.write("gone.txt", "1");
  repo_.write("staged.txt", "1");
  repo_.commit("base");
  EXPECT_EQ(changed("HEAD"), std::vector<std::string>{});

  repo_.write("a-b", "2");
  repo_.write("a/b", "2");
  repo_.remove("gone.txt");
  repo_.write("staged.txt", "2");
  repo_.git({"add", "staged.txt"});
  repo_.write("new.txt", "new");
  repo_.write("build/out.txt", "ignored");
  repo_.write("\xc3\xa4.txt", "unquoted");
  // The order is by path component, not by byte: `a/b` comes before `a-b` because its first
  // component `a` is a prefix of `a-b`, although `-` (0x2d) is a smaller byte than `/` (0x2f). The
  // last name comes back as plain UTF-8 bytes, without git's quotes and octal escapes.
  EXPECT_EQ(changed("HEAD"), (std::vector<std::string>{"a/b", "a-b", "gone.txt", "new.txt",
                                                       "staged.txt", "\xc3\xa4.txt"}));
}

TEST_F(ChangedFilesTest, APathReportedByBothRunsIsListedOnce) {
  repo_.write("f.txt", "1");
  repo_.commit("base");
  // Out of the index but still on disk, the file is both deleted against HEAD and untracked, so it
  // is found twice.
  repo_.git({"rm", "-q", "--cached", "f.txt"});
  EXPECT_EQ(changed("HEAD"), std::vector<std::string>{"f.txt"});
}

TEST_F(ChangedFilesTest, ABaselineNameMeansTheBaselineNotTheBranch) {
  repo_.write("f.txt", "1");
  repo_.commit("one");
  repo_.git({"tag", "-a", "-m", "baseline", "vell/1.0"});
  repo_.write("g.txt", "1");
  repo_.commit("two");
  // The branch `1.0` is at the second commit and the tag `vell/1.0` at the first. Taking the
  // branch would give an empty list; the baseline gives `g.txt`.
  repo_.git({"branch", "1.0"});
  EXPECT_EQ(changed("1.0"), std::vector<std::string>{"g.txt"});
  EXPECT_EQ(changed("vell/1.0"), std::vector<std::string>{"g.txt"});
  EXPECT_EQ(changed("refs/heads/1.0"), std::vector<std::string>{});
}

TEST_F(ChangedFilesTest, AnUnknownRevisionGivesGitsOwnTrimmedMessage) {
  repo_.commit("base");
  const auto result = changed("no-such-revision");
  ASSERT_EQ(result.size(), 1u);
  const std::string& message = result.front();
  EXPECT_EQ(message.rfind("error: git error: fatal: ", 0), 0u) << message;
  EXPECT_NE(message.find("no-such-revision"), std::string::npos) << message;
  EXPECT_NE(message.back(), '\n');
}

TEST_F(ChangedFilesTest, ARevisionThatLooksLikeAnOptionIsRefused) {
  repo_.commit("base");
  const fs::path written = repo_.dir() / "written-by-git";
  const std::string revision = "--output=" + written.string();
  EXPECT_EQ(changed(revision), std::vector<std::string>{"error: git error: invalid revision `" +
                                                        revision + "`: must not start with `-`"});
  // As an option, `--output=` would make git create this file.
  EXPECT_FALSE(fs::exists(written));
}

TEST_F(ChangedFilesTest, AMissingGitProgramIsReportedAsSuch) {
  repo_.commit("base");
  const char* old_path = ::getenv("PATH");
  const std::string saved = old_path != nullptr ? old_path : "";
  const fs::path empty = testing::make_temp_dir();
  ::setenv("PATH", empty.c_str(), 1);
  // PATH belongs to the whole process, so the result is stored and PATH put back before anything
  // is compared.
  auto result = changed("HEAD");
  ::setenv("PATH", saved.c_str(), 1);
  fs::remove_all(empty);
  EXPECT_EQ(result,
            std::vector<std::string>{
                "error: git error: cannot run git: No such file or directory (os error 2)"});
}

TEST_F(ChangedFilesTest, ManyChangedPathsDoNotStallTheReader) {
  repo_.commit("base");
  for (int d = 0; d < 100; ++d) {
    const fs::path dir = repo_.dir() / ("d" + std::to_string(d));
    fs::create_directories(dir);
    // 100000 paths of at least 9 bytes each overfill a pipe, so waiting for git to exit before
    // reading its output would hang.
    for (int f = 0; f < 1000; ++f) std::ofstream(dir / ("file-" + std::to_string(f)));
  }
  const auto paths = changed("HEAD");
  ASSERT_EQ(paths.size(), 100000u);
  EXPECT_EQ(paths.front(), "d0/file-0");
  EXPECT_EQ(paths.back(), "d99/file-999");
}

TEST_F(ChangedFilesTest, ARootBelowTheWorkTreeGetsPathsRelativeToItself) {
  repo_.write("project/.vell/config.toml", "1");
  repo_.write("other/file.txt", "1");
  repo_.commit("base");
  repo_.write("project/.vell/config.toml", "2");
  repo_.write("project/src/new.cpp", "new");
  repo_.write("other/file.txt", "2");
  repo_.write("top.txt", "new");
  // `other/file.txt` and `top.txt` lie outside `project` and are left out.
  EXPECT_EQ(changed("HEAD", repo_.dir() / "project"),
            (std::vector<std::string>{".vell/config.toml", "src/new.cpp"}));
  EXPECT_EQ(changed("HEAD"),
            (std::vector<std::string>{"other/file.txt", "project/.vell/config.toml",
                                      "project/src/new.cpp", "top.txt"}));
}

}  // namespace
}  // namespace vell::git
