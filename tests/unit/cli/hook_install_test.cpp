#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "cli/hook/pre_commit.hpp"
#include "support/scratch_dir.hpp"

namespace vell::cli::hook {
namespace {
namespace fs = std::filesystem;

const std::string kBlock =
    "# BEGIN vell-managed\nset -e\nvell rehash\nvell lint\n# END vell-managed\n";

class HookInstallTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(dir_ / ".git"); }
  fs::path hook() const { return dir_ / ".git" / "hooks" / "pre-commit"; }
  static std::string read(const fs::path& path) { return test_support::read_text(path); }
  static void write(const fs::path& path, const std::string& text) {
    test_support::write_text(path, text);
  }
  static unsigned mode(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
  }
  const test_support::ScratchDir scratch_{"vell-hook-"};
  const fs::path dir_ = scratch_.path();
};

TEST_F(HookInstallTest, FirstRunInstallsAfterShebangAndSecondRunUpdatesIdentically) {
  auto first = install(dir_, false);
  ASSERT_TRUE(first.has_value()) << first.error().message();
  EXPECT_EQ(first->action, "installed");
  EXPECT_EQ(first->hook, hook());
  EXPECT_EQ(read(hook()), "#!/bin/sh\n\n" + kBlock);
  EXPECT_EQ(mode(hook()), 0755u);

  auto second = install(dir_, false);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->action, "updated");
  EXPECT_EQ(read(hook()), "#!/bin/sh\n\n" + kBlock);
}

TEST_F(HookInstallTest, ExistingEmptyHookGetsTheBlockAloneAndMode0755) {
  write(hook(), "");
  fs::permissions(hook(), static_cast<fs::perms>(0700), fs::perm_options::replace);
  auto result = install(dir_, false);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->action, "installed");
  EXPECT_EQ(read(hook()), kBlock);
  EXPECT_EQ(mode(hook()), 0755u);
}

TEST_F(HookInstallTest, UserLinesAroundTheBlockSurvive) {
  write(hook(),
        "#!/bin/bash\nmake fmt\n# BEGIN vell-managed\nold\n# END vell-managed\nmake test\n");
  auto result = install(dir_, false);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->action, "updated");
  EXPECT_EQ(read(hook()), "#!/bin/bash\nmake fmt\n" + kBlock + "make test\n");
}

TEST_F(HookInstallTest, RootInSubfolderUsesTheEnclosingGitFolder) {
  fs::create_directories(dir_ / "sub" / "deeper");
  auto result = install(dir_ / "sub" / "deeper", false);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->hook, hook());
  EXPECT_TRUE(result->hook.is_absolute());
}

TEST_F(HookInstallTest, DryRunReportsAndWritesNothing) {
  auto result = install(dir_, true);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->action, "installed");
  EXPECT_FALSE(fs::exists(dir_ / ".git" / "hooks"));
}

TEST_F(HookInstallTest, GitFileCannotHoldHooks) {
  fs::remove_all(dir_ / ".git");
  write(dir_ / ".git", "gitdir: elsewhere\n");
  auto result = install(dir_, false);
  ASSERT_FALSE(result.has_value());
  EXPECT_FALSE(result.error().is_usage());
  EXPECT_EQ(read(dir_ / ".git"), "gitdir: elsewhere\n");
}

TEST_F(HookInstallTest, HookThatIsNotUtf8IsLeftAlone) {
  write(hook(), "#!/bin/sh\n\xff\xfe\n");
  auto result = install(dir_, false);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(read(hook()), "#!/bin/sh\n\xff\xfe\n");
}

TEST_F(HookInstallTest, DanglingHookLinkIsWrittenThroughToItsTarget) {
  fs::create_directories(dir_ / ".git" / "hooks");
  fs::create_symlink("../../shared-hook", hook());
  auto result = install(dir_, false);
  ASSERT_TRUE(result.has_value()) << result.error().message();
  EXPECT_TRUE(fs::is_symlink(hook()));
  EXPECT_EQ(read(dir_ / "shared-hook"), "#!/bin/sh\n\n" + kBlock);
}

TEST(HookInstall, MissingRootIsAnError) {
  auto result = install("/nonexistent-vell-root/x", false);
  ASSERT_FALSE(result.has_value());
  EXPECT_FALSE(result.error().is_usage());
}

}  // namespace
}  // namespace vell::cli::hook
