// The ignore walk spread over threads against the one-thread walk, on a tree whose ignore
// files override each other.

#include "util/ignore_walk.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch_dir.hpp"
#include "support/too_long_path.hpp"

namespace vell::util {
namespace {

namespace fs = std::filesystem;
using test_support::ScratchDir;
using test_support::TooLongPath;

// A work tree with ignore files at several depths, each overriding the ones above it, with
// negations, a nested work tree, hidden entries let in again, the global excludes file,
// links (never followed), names that are not ASCII or not UTF-8, and a directory that cannot
// be listed; hundreds of directories, so that many threads take part.
void write_messy_work_tree(const ScratchDir& dir) {
  fs::create_directories(dir / ".git/info");
  dir.write(".git/info/exclude", "*.log\n!keep.log\n");
  dir.write("global-excludes", "*.bak\n");
  dir.write(".gitignore", "build/\n*.tmp\n!important.tmp\n!.github/\n");
  dir.write(".ignore", "vendor/\n");
  for (int a = 0; a < 10; ++a) {
    for (int b = 0; b < 12; ++b) {
      const std::string inner = "src/m" + std::to_string(a) + "/d" + std::to_string(b) + "/";
      for (const char* name :
           {"f.rs", "x.tmp", "important.tmp", "y.log", "keep.log", "z.bak", ".dot.rs"}) {
        dir.write(inner + name, "");
      }
    }
  }
  dir.write("src/m3/.gitignore", "!x.tmp\n*.rs\n");
  dir.write("src/m3/d2/.ignore", "!f.rs\n");
  dir.write("src/m5/.ignore", "d*/\n!d4/\n");
  dir.write("src/m6/.gitignore", "\xEF\xBB\xBF/d1\r\n!*.log\r\n[unclosed\n");
  dir.write("src/m6/d1/.gitignore", "!*\n");
  for (const char* name : {"build/a.rs", "build/keep.rs", "vendor/v.rs", ".github/ci.yml",
                           ".hidden/h.rs", "\xC3\xA9t\xC3\xA9/n.rs", "bad-\xFF/n.rs",
                           "src/\xE6\x97\xA5\xE6\x9C\xAC/z.rs", "nested/a.rs", "nested/b.txt"}) {
    dir.write(name, "");
  }
  fs::create_directories(dir / "nested/.git");
  dir.write("nested/.gitignore", "*.rs\n");
  fs::create_directory_symlink(dir / "src/m1", dir / "src/m2/to-m1");
  fs::create_symlink(dir / "missing", dir / "src/m4/dangling");
}

std::vector<std::string> walked(const fs::path& root, const fs::path& start, std::size_t threads) {
  IgnoreWalkOptions options;
  for (const char* glob : {"!src/m2/d1", "build"}) {
    options.overrides.add(IgnorePattern::parse(glob).value());
  }
  options.override_base = root;
  options.work_tree = [&root](const fs::path& dir) {
    WorkTreeRules rules;
    rules.repository = true;
    rules.exclude_file = dir / ".git/info/exclude";
    rules.global_excludes_file = root / "global-excludes";
    return rules;
  };
  options.threads = threads;
  std::vector<std::string> log;
  walk_ignoring(start, options, [&](const WalkEntry& entry) {
    log.push_back(entry.path.lexically_relative(root).string() +
                  (entry.type == EntryType::Directory ? "/" : "") + (entry.is_link ? " @" : ""));
  });
  return log;
}

TEST(IgnoreWalk, OnManyThreadsYieldsWhatTheOneThreadWalkYields) {
  ScratchDir dir;
  write_messy_work_tree(dir);
  const TooLongPath too_long(dir / "src/m8/d3", "chain");
  for (const fs::path& start : {dir.path(), dir / "src/m3", dir / "src/m6/../m5"}) {
    const std::vector<std::string> one = walked(dir.path(), start, 1);
    EXPECT_GT(one.size(), start == dir.path() ? 400u : 3u) << start;
    for (int round = 0; round < 5; ++round) {
      for (std::size_t threads : {2, 8}) {
        EXPECT_EQ(walked(dir.path(), start, threads), one) << start << ", " << threads;
      }
    }
  }
  // The rules the one-thread walk applied, where they override each other.
  const std::vector<std::string> all = walked(dir.path(), dir.path(), 1);
  const auto has = [&all](const std::string& line) {
    return std::find(all.begin(), all.end(), line) != all.end();
  };
  for (const char* kept :
       {"src/m0/d0/f.rs", "src/m0/d0/important.tmp", "src/m0/d0/keep.log", "src/m3/d0/x.tmp",
        "src/m3/d2/f.rs", "src/m5/d4/", "src/m6/d0/y.log", "build/keep.rs", ".github/ci.yml",
        "bad-\xFF/n.rs", "src/\xE6\x97\xA5\xE6\x9C\xAC/z.rs", "nested/b.txt", "src/m2/to-m1 @",
        "src/m4/dangling @", "src/m8/d3/chain/"}) {
    EXPECT_TRUE(has(kept)) << kept;
  }
  for (const char* left_out :
       {"src/m0/d0/x.tmp", "src/m0/d0/y.log", "src/m0/d0/z.bak", "src/m0/d0/.dot.rs",
        "src/m3/d0/f.rs", "src/m5/d3/", "src/m2/d1/", "src/m6/d1/", "vendor/v.rs", ".hidden/h.rs",
        "nested/a.rs", "src/m2/to-m1/d0/f.rs"}) {
    EXPECT_FALSE(has(left_out)) << left_out;
  }
}

}  // namespace
}  // namespace vell::util
