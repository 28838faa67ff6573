#pragma once
// Throwaway git repositories built with the git program, for the git module's tests. Every
// test process gets its own HOME with no configuration, so neither the git program nor the
// library sees the user's settings or identity; commits get fixed, increasing dates unless the
// clock is stopped.

#include <git2.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/git/git_context.hpp"
#include "util/process.hpp"

namespace vell::git::testing {

namespace fs = std::filesystem;

// An empty directory that serves as HOME for the whole test process, removed at exit.
class IsolatedHome {
 public:
  IsolatedHome() {
    char pattern[] = "/tmp/vell-git-home-XXXXXX";
    dir_ = ::mkdtemp(pattern) != nullptr ? fs::path(pattern) : fs::path("/nonexistent");
    ::setenv("HOME", dir_.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir_ / ".config").c_str(), 1);
    ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    ::setenv("GIT_CONFIG_GLOBAL", (dir_ / ".gitconfig").c_str(), 1);
    for (const char* name : {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE", "GIT_OBJECT_DIRECTORY",
                             "GIT_CEILING_DIRECTORIES", "GIT_AUTHOR_NAME", "GIT_AUTHOR_EMAIL",
                             "GIT_COMMITTER_NAME", "GIT_COMMITTER_EMAIL", "EMAIL"}) {
      ::unsetenv(name);
    }
    // The library looks for configuration in its own search paths, not through HOME alone.
    git_libgit2_init();
    for (int level : {GIT_CONFIG_LEVEL_SYSTEM, GIT_CONFIG_LEVEL_XDG, GIT_CONFIG_LEVEL_GLOBAL,
                      GIT_CONFIG_LEVEL_PROGRAMDATA}) {
      git_libgit2_opts(GIT_OPT_SET_SEARCH_PATH, level, dir_.c_str());
    }
  }
  ~IsolatedHome() {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  IsolatedHome(const IsolatedHome&) = delete;
  IsolatedHome& operator=(const IsolatedHome&) = delete;
  const fs::path& dir() const { return dir_; }

 private:
  fs::path dir_;
};

// Sets up the isolated HOME once, before the first repository or library call.
inline const fs::path& isolated_home() {
  static const IsolatedHome home;
  return home.dir();
}

inline fs::path make_temp_dir() {
  isolated_home();
  char pattern[] = "/tmp/vell-git-test-XXXXXX";
  EXPECT_NE(::mkdtemp(pattern), nullptr);
  return pattern;
}

class TestRepo {
 public:
  // A new repository with branch main; `bare` makes one without a work tree.
  explicit TestRepo(bool bare = false) : dir_(make_temp_dir()) {
    if (bare) {
      git({"init", "-q", "--bare", "-b", "main"});
    } else {
      git({"init", "-q", "-b", "main"});
    }
  }
  ~TestRepo() {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  TestRepo(const TestRepo&) = delete;
  TestRepo& operator=(const TestRepo&) = delete;

  const fs::path& dir() const { return dir_; }

  // Runs git in the repository with the author and committer identity and date fixed; the
  // date is `date` (git's "@seconds +zone" form) or the next tick of the clock.
  std::string git(const std::vector<std::string>& args, const std::string& date = {}) {
    const std::string when = date.empty() ? next_date() : date;
    std::vector<std::string> env_args = {"GIT_AUTHOR_NAME=Ada Author",
                                         "GIT_AUTHOR_EMAIL=ada@example.com",
                                         "GIT_COMMITTER_NAME=Cy Commit",
                                         "GIT_COMMITTER_EMAIL=cy@example.com",
                                         "GIT_AUTHOR_DATE=" + when,
                                         "GIT_COMMITTER_DATE=" + when,
                                         "git"};
    env_args.insert(env_args.end(), args.begin(), args.end());
    auto run = util::run_process("env", env_args, dir_);
    EXPECT_TRUE(run.has_value());
    if (!run) return {};
    EXPECT_TRUE(run->success()) << "git failed: " << run->err;
    std::string out = run->out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }

  void write(const fs::path& relative, const std::string& text) {
    const fs::path path = dir_ / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }

  void remove(const fs::path& relative) { fs::remove_all(dir_ / relative); }

  // Stages everything and commits; returns the new commit's id.
  std::string commit(const std::string& message, const std::string& date = {}) {
    git({"add", "-A"});
    git({"commit", "-q", "--allow-empty", "-m", message}, date);
    return git({"rev-parse", "HEAD"});
  }

  // From now on every git run gets the same date, so commits share a second as the commits of
  // a script or a rebase do.
  void stop_clock() { clock_stopped_ = true; }

  // An identity in the repository's own configuration, which the library reads.
  void configure_identity(const std::string& name = "Cy Commit",
                          const std::string& email = "cy@example.com") {
    if (!name.empty()) git({"config", "user.name", name});
    if (!email.empty()) git({"config", "user.email", email});
  }

 private:
  std::string next_date() {
    // 2024-01-01T00:00:00Z plus one minute per git run.
    const std::string date = "@" + std::to_string(1704067200 + 60 * tick_) + " +0000";
    if (!clock_stopped_) ++tick_;
    return date;
  }

  fs::path dir_;
  int tick_ = 0;
  bool clock_stopped_ = false;
};

// A context on `dir`; a failure to open fails the test.
inline GitContext open_context(const fs::path& dir) {
  auto opened = GitContext::open(dir);
  EXPECT_TRUE(opened.has_value());
  return std::move(*opened);
}

// A test with a repository of its own, asked through a freshly opened context each time.
class RepoTest : public ::testing::Test {
 protected:
  GitContext context() { return open_context(repo_.dir()); }

  TestRepo repo_;
};

}  // namespace vell::git::testing
