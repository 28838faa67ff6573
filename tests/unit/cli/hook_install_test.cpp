/*
 * Runs the pre-commit hook installer against real temporary git repositories, and its text helpers
 * against tables of cases. The installer finds the git folder, refuses a hook it cannot extend,
 * then writes a marked block of commands into the hook file. The helpers cover the decisions
 * behind that: which interpreter runs the hook, how the root is quoted, whether a line may end the
 * hook early, and where the block goes. Expected texts are compared byte for byte, so blank lines
 * and final line feeds matter throughout.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

#include "cli/hook/pre_commit.hpp"
#include "support/scratch_dir.hpp"
#include "util/process.hpp"

namespace vell::cli::hook {
namespace {
namespace fs = std::filesystem;

// The whole block for a project at the top of its repository, with both markers and the last line
// feed. Each command passes its own failure status on, so a failed rehash ends the hook before
// lint runs.
const std::string kBlock =
    "# BEGIN vell-managed\nvell rehash || exit $?\nvell lint || exit $?\n# END vell-managed\n";

// A repository git would take (an empty `.git` folder is none), with no sample hooks and no
// configuration of the machine's.
void git_init(const fs::path& dir) {
  // The empty template also means that `.git/hooks` does not exist yet, which the dry run test
  // relies on. A core.hooksPath setting from the machine could otherwise send the hook somewhere
  // other than hook().
  const auto made =
      util::run_process("git", {"init", "-q", "--template=", dir.string()}, {},
                        {{"GIT_CONFIG_NOSYSTEM", "1"}, {"GIT_CONFIG_GLOBAL", "/dev/null"}});
  ASSERT_TRUE(made.has_value() && made->success());
}

class HookInstallTest : public ::testing::Test {
 protected:
  // A failed assertion inside git_init returns from that function only, but GoogleTest then skips
  // the test body because a fatal failure was recorded during SetUp.
  void SetUp() override { git_init(dir_); }
  fs::path hook() const { return dir_ / ".git" / "hooks" / "pre-commit"; }
  static std::string read(const fs::path& path) { return test_support::read_text(path); }
  static void write(const fs::path& path, const std::string& text) {
    test_support::write_text(path, text);
  }
  // The mask drops the file type and keeps the permission and special bits, so 0100755 reads as
  // 0755. The struct starts zeroed, so a file that cannot be examined reads as 0.
  static unsigned mode(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
  }
  // Must stay declared before dir_, which is initialised from its path.
  const test_support::ScratchDir scratch_{"vell-hook-"};
  const fs::path dir_ = scratch_.path();
};

// With no hook present, install writes the interpreter line, a blank line and the block. The
// second run finds the markers and replaces what they enclose, so it reports "updated" although
// the bytes stay the same.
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

// An existing file keeps its own beginning, so an empty one gets no interpreter line. The mode is
// narrowed to 0700 first to prove that install also widens the mode of a file it did not create.
TEST_F(HookInstallTest, ExistingEmptyHookGetsTheBlockAloneAndMode0755) {
  write(hook(), "");
  fs::permissions(hook(), static_cast<fs::perms>(0700), fs::perm_options::replace);
  auto result = install(dir_, false);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->action, "installed");
  EXPECT_EQ(read(hook()), kBlock);
  EXPECT_EQ(mode(hook()), 0755u);
}

// Only the text from the begin marker to the end marker is replaced: "old" disappears, while the
// lines before and after keep their order.
TEST_F(HookInstallTest, UserLinesAroundTheBlockSurvive) {
  write(hook(),
        "#!/bin/bash\nmake fmt\n# BEGIN vell-managed\nold\n# END vell-managed\nmake test\n");
  auto result = install(dir_, false);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->action, "updated");
  EXPECT_EQ(read(hook()), "#!/bin/bash\nmake fmt\n" + kBlock + "make test\n");
}

// The start folder has no `.git` of its own, so the search has to climb two levels to reach the
// repository.
TEST_F(HookInstallTest, RootInSubfolderUsesTheEnclosingGitFolder) {
  fs::create_directories(dir_ / "sub" / "deeper");
  auto result = install(dir_ / "sub" / "deeper", false);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->hook, hook());
  EXPECT_TRUE(result->hook.is_absolute());
}

// A dry run reports the action a real run would take, and must not even create the hooks folder.
TEST_F(HookInstallTest, DryRunReportsAndWritesNothing) {
  auto result = install(dir_, true);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->action, "installed");
  EXPECT_FALSE(fs::exists(dir_ / ".git" / "hooks"));
}

// A `.git` file with a gitdir line is a form git itself uses, for example in linked worktrees.
// Here the line names no repository, so install fails with an ordinary error, not a usage error,
// and leaves the file as it was.
TEST_F(HookInstallTest, GitFileNamingNoRepositoryIsAnError) {
  fs::remove_all(dir_ / ".git");
  write(dir_ / ".git", "gitdir: elsewhere\n");
  auto result = install(dir_, false);
  ASSERT_FALSE(result.has_value());
  EXPECT_FALSE(result.error().is_usage());
  EXPECT_EQ(read(dir_ / ".git"), "gitdir: elsewhere\n");
}

// The bytes 0xff and 0xfe can never occur in UTF-8. Install fails before writing, so the hook
// keeps its exact bytes.
TEST_F(HookInstallTest, HookThatIsNotUtf8IsLeftAlone) {
  write(hook(), "#!/bin/sh\n\xff\xfe\n");
  auto result = install(dir_, false);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(read(hook()), "#!/bin/sh\n\xff\xfe\n");
}

// The link is relative to `.git/hooks`, so `../../shared-hook` means a file at the top of the
// repository, which does not exist yet. Replacing the link with a regular file would detach a hook
// the user shares.
TEST_F(HookInstallTest, DanglingHookLinkIsWrittenThroughToItsTarget) {
  fs::create_directories(dir_ / ".git" / "hooks");
  fs::create_symlink("../../shared-hook", hook());
  auto result = install(dir_, false);
  ASSERT_TRUE(result.has_value()) << result.error().message();
  EXPECT_TRUE(fs::is_symlink(hook()));
  EXPECT_EQ(read(dir_ / "shared-hook"), "#!/bin/sh\n\n" + kBlock);
}

TEST_F(HookInstallTest, HookOfAnotherInterpreterIsRefusedAndLeftUntouched) {
  const std::string python = "#!/usr/bin/env python3\nprint('mine')\n";
  write(hook(), python);
  // The dry run must refuse as well, or it would promise an install that the real run then
  // rejects.
  for (const bool dry_run : {true, false}) {
    auto result = install(dir_, dry_run);
    ASSERT_FALSE(result.has_value());
    EXPECT_FALSE(result.error().is_usage());
    EXPECT_NE(result.error().message().find("runs `python3`"), std::string::npos);
    EXPECT_NE(result.error().message().find("`vell rehash` and `vell lint`"), std::string::npos);
    EXPECT_EQ(read(hook()), python);
  }
}

// Git starts this hook at the top of the work tree, so a project in a subfolder needs its path,
// relative to that top, in both commands.
TEST_F(HookInstallTest, ProjectBelowTheTopIsNamedInTheBlock) {
  fs::create_directories(dir_ / "svc");
  auto result = install(dir_ / "svc", false);
  ASSERT_TRUE(result.has_value()) << result.error().message();
  EXPECT_EQ(read(hook()),
            "#!/bin/sh\n\n# BEGIN vell-managed\nvell --repo-root 'svc' rehash || exit $?\n"
            "vell --repo-root 'svc' lint || exit $?\n# END vell-managed\n");
}

// An expected value of nullopt means that the block's sh syntax can run under the hook's
// interpreter. The name becomes part of the test name, so it must be unique and hold only letters,
// digits and underscores.
struct InterpreterCase {
  const char* name;
  std::string text;
  std::optional<std::string> expected;
};

class ForeignInterpreterTest : public ::testing::TestWithParam<InterpreterCase> {};

TEST_P(ForeignInterpreterTest, NamesOnlyWhatIsNoShell) {
  EXPECT_EQ(foreign_interpreter(GetParam().text), GetParam().expected);
}

// With env the command it starts is judged, after skipping options and assignments: `env -S
// python3 -u` gives python3, and `env LC_ALL=C ksh` gives nothing. Without env the path is
// returned as written. Fish counts as foreign although it is a shell, since it does not understand
// `$?`.
INSTANTIATE_TEST_SUITE_P(
    Cases, ForeignInterpreterTest,
    ::testing::Values(
        InterpreterCase{"env_python", "#!/usr/bin/env python3\nprint()\n", "python3"},
        InterpreterCase{"env_split_python", "#!/usr/bin/env -S python3 -u\n", "python3"},
        InterpreterCase{"node_by_path", "#!/usr/local/bin/node\n", "/usr/local/bin/node"},
        InterpreterCase{"fish", "#!/usr/bin/fish\n", "/usr/bin/fish"},
        InterpreterCase{"perl_crlf", "#!/usr/bin/perl -w\r\n", "/usr/bin/perl"},
        InterpreterCase{"sh", "#!/bin/sh\n", std::nullopt},
        InterpreterCase{"bash_with_option", "#!/bin/bash -e\n", std::nullopt},
        InterpreterCase{"space_after_hash_bang_crlf", "#! /bin/dash\r\n", std::nullopt},
        InterpreterCase{"env_zsh", "#!/usr/bin/env zsh\n", std::nullopt},
        InterpreterCase{"env_split_bash", "#!/usr/bin/env -S bash -e\n", std::nullopt},
        InterpreterCase{"env_assignment_ksh", "#!/usr/bin/env LC_ALL=C ksh\n", std::nullopt},
        InterpreterCase{"busybox_sh", "#!/bin/busybox sh\n", std::nullopt},
        InterpreterCase{"no_hash_bang_runs_with_sh", "echo hi\n", std::nullopt},
        InterpreterCase{"empty", "", std::nullopt},
        InterpreterCase{"hash_bang_alone", "#!", std::nullopt}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

struct CommandsCase {
  const char* name;
  std::string root_in_tree;
  std::optional<std::string> rehash;
};

class HookCommandsTest : public ::testing::TestWithParam<CommandsCase> {};

TEST_P(HookCommandsTest, QuotesTheRootForSh) {
  const auto commands = hook_commands(GetParam().root_in_tree);
  // Both sides must agree on having a value; this is what makes reading the expected text below
  // valid once commands is known to be set.
  ASSERT_EQ(commands.has_value(), GetParam().rehash.has_value());
  if (!commands) return;
  EXPECT_EQ(commands->rehash, *GetParam().rehash);
  // Cuts the six letters of "rehash" off the end and adds "lint", so each expected text in the
  // table must end in "rehash".
  const std::string lint = GetParam().rehash->substr(0, GetParam().rehash->size() - 6) + "lint";
  EXPECT_EQ(commands->lint, lint);
}

// Inside single quotes sh expands nothing, so `$(rm -rf x)` stays plain text. A single quote has
// to close the string, add an escaped quote and reopen it: it's becomes 'it'\''s'. A leading dash
// gets `./` in front so that it is not read as an option. Line breaks are refused, since they
// would split the command over several lines of the hook.
INSTANTIATE_TEST_SUITE_P(
    Cases, HookCommandsTest,
    ::testing::Values(
        CommandsCase{"top", "", "vell rehash"},
        CommandsCase{"below", "svc", "vell --repo-root 'svc' rehash"},
        CommandsCase{"nested", "services/api", "vell --repo-root 'services/api' rehash"},
        CommandsCase{"shell_text_stays_text", "a $(rm -rf x) `y` \"z\" \\ ; b",
                     "vell --repo-root 'a $(rm -rf x) `y` \"z\" \\ ; b' rehash"},
        CommandsCase{"single_quote", "it's", "vell --repo-root 'it'\\''s' rehash"},
        CommandsCase{"leading_dash_is_no_option", "-x", "vell --repo-root './-x' rehash"},
        CommandsCase{"outside_the_tree", "/srv/reqs", "vell --repo-root '/srv/reqs' rehash"},
        CommandsCase{"line_feed_refused", "a\nb", std::nullopt},
        CommandsCase{"carriage_return_refused", "a\rb", std::nullopt}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Ties the two sources together: the body built for an empty root equals the constant that the
// placement cases insert.
TEST(HookBody, AtTheTopIsTheBodyOfOld) { EXPECT_EQ(hook_body(*hook_commands("")), kBody); }

struct EndingCase {
  const char* name;
  std::string text;
  bool ends_early;
};

class MayEndEarlyTest : public ::testing::TestWithParam<EndingCase> {};

TEST_P(MayEndEarlyTest, FindsEveryWordThatMayEndTheHook) {
  EXPECT_EQ(may_end_early(GetParam().text), GetParam().ends_early);
}

// Whole words count, so `on_exit`, `./exit.sh` and `execute` do not match, and the interpreter
// line is ignored. Otherwise the check leans towards true: a word inside a comment, a function or
// an if counts too. A needless true only moves the block towards the top, while a missed exit
// could keep it from running.
INSTANTIATE_TEST_SUITE_P(
    Cases, MayEndEarlyTest,
    ::testing::Values(
        EndingCase{"plain_commands", "#!/bin/sh\nmake fmt\nnpm test -- --ci\n", false},
        EndingCase{"names_holding_the_words", "#!/bin/sh\non_exit=1\n./exit.sh\nexecute\n", false},
        EndingCase{"interpreter_line_alone_counts_not", "#!/usr/bin/env -S sh -eu exec\n", false},
        EndingCase{"exit_0_at_the_end", "#!/bin/sh\nmake lint\nexit 0\n", true},
        EndingCase{"exec_of_a_manager", "#!/bin/sh\nexec lefthook run pre-commit \"$@\"\n", true},
        EndingCase{"exec_inside_if", "if [ -x \"$P\" ]; then\n  exec \"$P\" -m hook\nfi\n", true},
        EndingCase{"exit_after_operator", "#!/bin/sh\n[ -n \"$SKIP\" ]&&exit\n", true},
        EndingCase{"exit_in_a_function", "#!/bin/sh\nf() { exit 1; }\nf\n", true},
        EndingCase{"sourced_script", "#!/bin/sh\n. \"$(dirname \"$0\")/_/husky.sh\"\n", true},
        EndingCase{"source", "#!/bin/bash\nsource x\n", true},
        EndingCase{"eval", "eval \"$(manager init)\"\n", true},
        EndingCase{"return", "#!/bin/sh\nreturn 0\n", true},
        EndingCase{"in_a_comment_too", "#!/bin/sh\n# we exit early on CI\n", true}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

struct PlaceCase {
  const char* name;
  std::string text;
  std::string expected;
};

class PlaceBlockTest : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(PlaceBlockTest, PutsTheBlockWhereItRunsAndAgainInTheSamePlace) {
  const std::string placed = place_block(GetParam().text, kBody);
  EXPECT_EQ(placed, GetParam().expected);
  // Placing the block a second time must change nothing, or repeated installs would shift it or
  // pile up blank lines.
  EXPECT_EQ(place_block(placed, kBody), placed);
}

// The block is appended when nothing may end the hook, and otherwise goes directly behind the
// interpreter line, or at the very top without one. An existing block is renewed in place if it
// stands before the first ending word. If it stands behind one it is moved: in "exit 0, blank
// line, block" the block is taken out with the blank line around it and put back above `exit 0`.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlaceBlockTest,
    ::testing::Values(
        PlaceCase{"appended_where_nothing_ends_the_hook", "#!/bin/sh\nmake fmt\n",
                  "#!/bin/sh\nmake fmt\n\n" + kBlock},
        PlaceCase{"after_the_interpreter_before_exit_0", "#!/bin/sh\nmake lint\nexit 0\n",
                  "#!/bin/sh\n\n" + kBlock + "\nmake lint\nexit 0\n"},
        PlaceCase{"blank_line_after_the_interpreter_kept", "#!/bin/bash\n\nexec mgr \"$@\"\n",
                  "#!/bin/bash\n\n" + kBlock + "\nexec mgr \"$@\"\n"},
        PlaceCase{"no_interpreter_line_at_the_top", "make lint\nexit 0",
                  kBlock + "\nmake lint\nexit 0"},
        PlaceCase{"interpreter_line_without_line_feed", "#!/bin/sh", "#!/bin/sh\n\n" + kBlock},
        PlaceCase{"appended_block_behind_exit_moved", "#!/bin/sh\nexit 0\n\n" + kBlock,
                  "#!/bin/sh\n\n" + kBlock + "\nexit 0\n"},
        PlaceCase{"old_body_behind_exec_moved_and_renewed",
                  "#!/bin/sh\nexec mgr\n\n# BEGIN vell-managed\nset -e\nvell rehash\nvell lint\n"
                  "# END vell-managed\n\n\n",
                  "#!/bin/sh\n\n" + kBlock + "\nexec mgr\n"},
        PlaceCase{"block_the_user_put_before_exit_stays",
                  "#!/bin/sh\nexport PATH=/opt/bin:$PATH\n# BEGIN vell-managed\nold\n"
                  "# END vell-managed\nexit 0\n",
                  "#!/bin/sh\nexport PATH=/opt/bin:$PATH\n" + kBlock + "exit 0\n"},
        PlaceCase{"block_at_the_end_of_a_hook_that_cannot_end_early_stays",
                  "#!/bin/sh\nmake fmt\n\n# BEGIN vell-managed\nold\n# END vell-managed\n",
                  "#!/bin/sh\nmake fmt\n\n" + kBlock}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(HookInstall, MissingRootIsAnError) {
  auto result = install("/nonexistent-vell-root/x", false);
  ASSERT_FALSE(result.has_value());
  EXPECT_FALSE(result.error().is_usage());
}

}  // namespace
}  // namespace vell::cli::hook
