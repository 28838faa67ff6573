#include "core/scan/scan.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "unit/core/git/test_repo.hpp"

namespace vell::scan {
namespace {

namespace fs = std::filesystem;

// One annotated test per file, so a file's links say whether it was scanned.
constexpr std::string_view kSource = "// vell: verifies ACT-1\nfn t() {}\n";

class ScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Neither the user's global excludes file nor their git configuration may take part.
    git::testing::isolated_home();
    char pattern[] = "/tmp/vell-scan-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = fs::canonical(pattern);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  void write(const std::string& relative, std::string_view text = kSource) {
    const fs::path path = root_ / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }

  static void init_repository(const fs::path& dir) {
    fs::create_directories(dir);
    auto run = util::run_process("git", {"init", "-q"}, dir);
    ASSERT_TRUE(run && run->success());
  }

  // The paths of the scanned files, in link order.
  std::vector<std::string> scanned(const config::ScanConfig& config) {
    auto links = scan(root_, config);
    EXPECT_TRUE(links.has_value()) << (links ? "" : links.error().message());
    std::vector<std::string> paths;
    if (links) {
      for (const SourceLink& link : *links) paths.push_back(link.path.native());
    }
    return paths;
  }

  static config::ScanConfig settings(std::vector<std::string> paths,
                                     std::vector<std::string> exclude = {},
                                     std::vector<std::string> extensions = {"rs"}) {
    config::ScanConfig config;
    config.paths = std::move(paths);
    config.exclude = std::move(exclude);
    config.extensions = std::move(extensions);
    return config;
  }

  fs::path root_;
};

TEST_F(ScanTest, ExtensionsHiddenNamesLinksAndEncodings) {
  write("a.rs");
  write("a/b.rs");
  write("upper.RS");
  write("rs");
  write(".rs");
  write(".hidden/c.rs");
  write("notes.txt");
  write("latin1.rs", "// vell: verifies ACT-1\nfn t() {} // \xE9\n");
  fs::create_symlink(root_ / "a.rs", root_ / "link.rs");
  fs::create_directory_symlink(root_ / "a", root_ / "linked");
  // Component order: a/b.rs comes before a.rs.
  EXPECT_EQ(scanned(settings({"."})), (std::vector<std::string>{"a/b.rs", "a.rs"}));
  // An ignore file may bring a hidden directory back.
  write(".ignore", "!.hidden/\n");
  EXPECT_EQ(scanned(settings({"."})), (std::vector<std::string>{".hidden/c.rs", "a/b.rs", "a.rs"}));
  EXPECT_EQ(scanned(settings({"."}, {}, {})), std::vector<std::string>{});
}

TEST_F(ScanTest, ScanPathsOverlapMissOrNameOneFile) {
  write("src/lib.rs");
  write("src/.gen.rs");
  write("vendor/v.rs");
  EXPECT_EQ(scanned(settings({".", "src", "./src/"})),
            (std::vector<std::string>{"src/lib.rs", "vendor/v.rs"}));
  EXPECT_EQ(scanned(settings({"missing", "src/none.rs"})), std::vector<std::string>{});
  // A file named as a scan path is scanned though its name is hidden or excluded.
  EXPECT_EQ(scanned(settings({"src/.gen.rs", "vendor/v.rs"}, {"vendor/"})),
            (std::vector<std::string>{"src/.gen.rs", "vendor/v.rs"}));
}

TEST_F(ScanTest, ExclusionGlobsAnchoredOrAtAnyDepth) {
  write("vendor/a.rs");
  write("lib/vendor/b.rs");
  write("lib/c.rs");
  write("lib/gen_d.rs");
  EXPECT_EQ(scanned(settings({"."}, {"vendor/"})),
            (std::vector<std::string>{"lib/c.rs", "lib/gen_d.rs"}));
  EXPECT_EQ(scanned(settings({"."}, {"/vendor", "gen_*.rs"})),
            (std::vector<std::string>{"lib/c.rs", "lib/vendor/b.rs"}));
}

TEST_F(ScanTest, GitRulesApplyOnlyInsideAWorkTree) {
  write(".gitignore", "target/\n*.gen.rs\n!keep.gen.rs\n");
  write(".ignore", "skipped.rs\n");
  write("target/t.rs");
  write("src/a.gen.rs");
  write("src/keep.gen.rs");
  write("src/skipped.rs");
  write("src/main.rs");
  write("src/x.glob.rs");
  const fs::path global = git::testing::isolated_home() / ".config" / "git" / "ignore";
  fs::create_directories(global.parent_path());
  std::ofstream(global) << "*.glob.rs\n";
  EXPECT_EQ(scanned(settings({"."})),
            (std::vector<std::string>{"src/a.gen.rs", "src/keep.gen.rs", "src/main.rs",
                                      "src/x.glob.rs", "target/t.rs"}));
  init_repository(root_);
  write(".git/info/exclude", "main.rs\n");
  EXPECT_EQ(scanned(settings({"."})), std::vector<std::string>{"src/keep.gen.rs"});
  // The rules of the directories above a scan path count too.
  EXPECT_EQ(scanned(settings({"src"})), std::vector<std::string>{"src/keep.gen.rs"});
  fs::remove(global);
}

// Each ignore file rules its own directory tree only, deeper files win over shallower ones
// of either kind, and the exclusion globs rule every scan path, wherever it leads.
TEST_F(ScanTest, IgnoreFilesRuleTheirOwnTreesAndExclusionsEveryScanPath) {
  struct Case {
    const char* what;
    std::vector<std::string> paths;
    std::vector<std::string> exclude;
    std::vector<std::string> expected;  // link paths, the scratch directory written <tmp>
  };
  // repo/ is a work tree that ignores gen.rs and, through its .ignore, keep*.rs; its src/
  // brings keep.rs back. outside/ is a sibling of repo/ with files of those names.
  init_repository(root_ / "repo");
  write("repo/.gitignore", "gen.rs\n");
  write("repo/.ignore", "keep*.rs\n");
  write("repo/src/.gitignore", "!keep.rs\n");
  for (const char* name : {"repo/src/gen.rs", "repo/src/keep.rs", "repo/src/keep2.rs",
                           "repo/src/main.rs", "outside/gen.rs", "outside/keep.rs",
                           "outside/sub/x.rs"}) {
    write(name);
  }
  const std::string outside = (root_ / "outside").native();
  const Case cases[] = {
      {"a deeper .gitignore re-includes what a shallower .ignore excludes",
       {"."}, {}, {"src/keep.rs", "src/main.rs"}},
      {"a path that climbs out of the root is not ruled by the root's ignore files",
       {"../outside"}, {},
       {"../outside/gen.rs", "../outside/keep.rs", "../outside/sub/x.rs"}},
      {"exclusion globs rule a path that climbs out of the root",
       {"../outside"}, {"gen.rs", "sub/"}, {"../outside/keep.rs"}},
      {"exclusion globs rule an absolute path outside the root",
       {outside}, {"keep.rs", "x.rs"}, {"<tmp>/outside/gen.rs"}},
      {"an anchored exclusion glob names a path below the root only",
       {outside, "src"}, {"/sub", "/src/main.rs"},
       {"<tmp>/outside/gen.rs", "<tmp>/outside/keep.rs", "<tmp>/outside/sub/x.rs",
        "src/keep.rs"}},
  };
  for (const Case& c : cases) {
    auto links = scan(root_ / "repo", settings(c.paths, c.exclude));
    ASSERT_TRUE(links.has_value()) << c.what << ": " << links.error().message();
    std::vector<std::string> paths;
    for (const SourceLink& link : *links) {
      std::string path = link.path.native();
      if (path.starts_with(root_.native())) path = "<tmp>" + path.substr(root_.native().size());
      paths.push_back(path);
    }
    EXPECT_EQ(paths, c.expected) << c.what;
  }
}

TEST_F(ScanTest, FailuresNameTheRootOrThePattern) {
  auto missing = scan(root_ / "nowhere", settings({"."}));
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message(), "io error on " + (root_ / "nowhere").string() +
                                           ": No such file or directory (os error 2)");

  auto invalid = scan(root_, settings({"."}, {"ok/", "["}));
  ASSERT_FALSE(invalid.has_value());
  EXPECT_EQ(invalid.error().message(),
            "invalid scan exclude pattern `[`: unclosed or invalid character class");
}

}  // namespace
}  // namespace vell::scan
