/*
 * Checks what work_tree_rules() reports for a folder: the global excludes file, the ignore-case
 * switch, and whether the folder is a work tree with an exclude file of its own. The rules are
 * read again after each change of environment, configuration or .git content, so an expectation
 * describes the state at that moment. The environment and the global git configuration are shared
 * by the whole test process, so the test that changes them puts them back before it ends.
 */
#include "core/git/work_tree_rules.hpp"

#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "test_repo.hpp"

namespace vell::git {
namespace {

namespace fs = std::filesystem;
using testing::isolated_home;
using testing::TestRepo;

TEST(WorkTreeRulesTest, ConfiguredExcludesFileFirstThenTheXdgAndHomeDefaults) {
  TestRepo repo;
  const auto global = [&repo] { return work_tree_rules(repo.dir()).global_excludes_file; };
  // The isolated home sets XDG_CONFIG_HOME.
  EXPECT_EQ(global(), isolated_home() / ".config" / "git" / "ignore");

  ::setenv("XDG_CONFIG_HOME", "", 1);
  // An empty XDG_CONFIG_HOME counts as unset, so the path comes from HOME plus .config, which here
  // is the same file as before.
  EXPECT_EQ(global(), isolated_home() / ".config" / "git" / "ignore");
  ::setenv("XDG_CONFIG_HOME", (isolated_home() / "xdg").c_str(), 1);
  EXPECT_EQ(global(), isolated_home() / "xdg" / "git" / "ignore");
  ::setenv("XDG_CONFIG_HOME", (isolated_home() / ".config").c_str(), 1);

  // From here on, each setting has to beat the one before it: the global configuration beats the
  // default path, and the repository's own configuration beats the global one.
  repo.git({"config", "--global", "core.excludesFile", "~/global-ignore"});
  EXPECT_EQ(global(), isolated_home() / "global-ignore");
  repo.git({"config", "core.excludesFile", "~/my-ignore"});
  EXPECT_EQ(global(), isolated_home() / "my-ignore");
  // A relative path is taken from the top of the work tree.
  repo.git({"config", "core.excludesFile", "rules/ignore"});
  EXPECT_EQ(global(), repo.dir() / "rules" / "ignore");
  // Another user's home, as git finds it: this user's, named.
  const passwd* user = ::getpwuid(::geteuid());
  // The "~name" form takes the home from the password database, so it leads to the user's real
  // home and not to the temporary HOME that a plain "~" uses.
  ASSERT_NE(user, nullptr);
  repo.git({"config", "core.excludesFile", std::string("~") + user->pw_name + "/named-ignore"});
  EXPECT_EQ(global(), fs::path(user->pw_dir) / "named-ignore");
  // Set and empty: no global file at all, not the default one.
  repo.git({"config", "core.excludesFile", ""});
  EXPECT_EQ(global(), std::nullopt);
  // The global configuration file outlives this repository; without this, later tests in the
  // process would not see the default path.
  repo.git({"config", "--global", "--unset", "core.excludesFile"});
}

TEST(WorkTreeRulesTest, IgnoreCaseAsGitReadsTheSwitch) {
  TestRepo repo;
  EXPECT_FALSE(work_tree_rules(repo.dir()).ignore_case);
  struct Case {
    const char* line;
    bool ignore_case;
  };
  // Git's boolean rules: a key without "=" is true, but one with "=" and nothing after it is
  // false. A number is true unless zero, so 1k (1024) is true, and the last of several lines wins.
  for (const Case& c :
       {Case{"ignorecase = true", true}, Case{"ignorecase = Yes", true}, Case{"ignorecase", true},
        Case{"ignorecase = 1k", true}, Case{"ignorecase = 0", false},
        Case{"ignorecase = off", false}, Case{"ignorecase =", false},
        Case{"ignorecase = true\n\tignorecase = no", false}}) {
    // Replaces the whole file, so nothing that git init wrote about case can affect the result.
    repo.write(".git/config",
               std::string("[core]\n\trepositoryformatversion = 0\n\t") + c.line + "\n");
    EXPECT_EQ(work_tree_rules(repo.dir()).ignore_case, c.ignore_case) << c.line;
  }
}

TEST(WorkTreeRulesTest, AFolderIsAWorkTreeOnlyWhereItsDotGitNamesARepository) {
  TestRepo repo;
  // The linked work tree is checked out from HEAD, so a commit has to exist first.
  repo.git({"commit", "-q", "--allow-empty", "-m", "first"});
  repo.git({"worktree", "add", "-q", "linked"});
  const fs::path top = repo.dir();
  EXPECT_TRUE(work_tree_rules(top).repository);
  EXPECT_EQ(work_tree_rules(top).exclude_file, top / ".git" / "info" / "exclude");
  // A linked work tree's exclude file is the main repository's.
  const util::WorkTreeRules linked = work_tree_rules(top / "linked");
  EXPECT_TRUE(linked.repository);
  ASSERT_TRUE(linked.exclude_file.has_value());
  // Both sides are made canonical because the same folder may be spelled differently. The parent
  // folder is compared since canonical() needs a path that exists, which the exclude file itself
  // need not.
  EXPECT_EQ(fs::canonical(linked.exclude_file->parent_path()), fs::canonical(top / ".git/info"));

  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    bool repository;
  };
  // These folders lie inside the work tree of `top`, so a false result also shows that the search
  // does not climb to a parent's repository.
  const std::vector<Case> cases = {
      {"empty folder", [](const fs::path& d) { fs::create_directories(d / ".git"); }, false},
      {"no HEAD",
       [](const fs::path& d) {
         fs::create_directories(d / ".git/objects");
         fs::create_directories(d / ".git/refs");
       },
       false},
      {"file naming nothing",
       [](const fs::path& d) {
         fs::create_directories(d);
         std::ofstream(d / ".git") << "gitdir: /nonexistent/repository\n";
       },
       false},
      {"file without gitdir",
       [](const fs::path& d) {
         fs::create_directories(d);
         std::ofstream(d / ".git") << "not a link\n";
       },
       false},
      {"file naming the repository",
       [&top](const fs::path& d) {
         fs::create_directories(d);
         std::ofstream(d / ".git") << "gitdir: " << (top / ".git").string() << "\n";
       },
       true},
      {"bare repository inside",
       [](const fs::path& d) {
         fs::create_directories(d);
         ASSERT_TRUE(util::run_process("git", {"init", "-q", "--bare", ".git"}, d).has_value());
       },
       true},
  };
  for (const Case& c : cases) {
    const fs::path dir = top / "cases" / c.name;
    c.make(dir);
    EXPECT_EQ(work_tree_rules(dir).repository, c.repository) << c.name;
  }
}

}  // namespace
}  // namespace vell::git
