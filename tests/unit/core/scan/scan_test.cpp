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
  fs::create_directories(root_ / ".git" / "info");
  write(".git/info/exclude", "main.rs\n");
  EXPECT_EQ(scanned(settings({"."})), std::vector<std::string>{"src/keep.gen.rs"});
  // The rules of the directories above a scan path count too.
  EXPECT_EQ(scanned(settings({"src"})), std::vector<std::string>{"src/keep.gen.rs"});
  fs::remove(global);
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
