/*
 * Checks how a git context finds its repository, what it answers when there is none, and the small
 * values around it: head commit, committer name, commit hash and baseline name. Opening succeeds
 * outside a repository, and the error comes only from the queries that need history; a bare
 * repository is refused at opening. Where the search has many cases, its answer is compared with
 * the one libgit2 gives for the same start.
 */
#include <fmt/format.h>
#include <git2.h>
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>

#include "core/git/git_context.hpp"
#include "test_repo.hpp"

namespace vell::git {
namespace {

using testing::TestRepo;
namespace fs = std::filesystem;

std::string message_of(const model::VellError& error) { return error.message(); }

TEST(GitContextTest, OutsideARepositoryOnlyTheGuardedQueriesFail) {
  const fs::path dir = testing::make_temp_dir();
  auto context = GitContext::open(dir);
  ASSERT_TRUE(context.has_value());
  EXPECT_FALSE(context->has_repository());
  EXPECT_EQ(context->work_dir(), dir);
  // The head commit is merely absent here, just as in a repository without commits, while the
  // queries below give an error.
  EXPECT_FALSE(context->head_commit().has_value());

  const std::string expected = "git error: `" + dir.string() +
                               "` is not inside a git repository; this command needs git history";
  auto name = context->committer_name();
  ASSERT_FALSE(name.has_value());
  EXPECT_EQ(message_of(name.error()), expected);
  EXPECT_EQ(message_of(context->repo().error()), expected);
  EXPECT_EQ(message_of(context->baselines().error()), expected);
  EXPECT_EQ(message_of(context->requirement_history(dir / "a.toml").error()), expected);
  EXPECT_EQ(message_of(context->changed_files_since("HEAD").error()), expected);
  EXPECT_EQ(message_of(context->diff_refs("HEAD", "HEAD", dir).error()), expected);
  EXPECT_EQ(message_of(context->requirements_at_ref("HEAD", dir).error()), expected);
  EXPECT_EQ(message_of(context->resolve_ref_tree_id("HEAD").error()), expected);
  fs::remove_all(dir);
}

TEST(GitContextTest, TheNotInsideMessageNamesTheRootAsGiven) {
  const fs::path dir = testing::make_temp_dir();
  // Neither the `.` nor the missing directory may be lost: the path is kept as written and need
  // not exist.
  auto context = GitContext::open(dir / "." / "missing");
  ASSERT_TRUE(context.has_value());
  EXPECT_EQ(context->work_dir(), dir / "." / "missing");
  EXPECT_EQ(message_of(context->repo().error()),
            "git error: `" + (dir / "." / "missing").string() +
                "` is not inside a git repository; this command needs git history");
  fs::remove_all(dir);
}

TEST(GitContextTest, ASubdirectoryFindsTheTopOfTheWorkTree) {
  TestRepo repo;
  repo.write("sub/deeper/file.txt", "x\n");
  auto context = GitContext::open(repo.dir() / "sub" / "deeper");
  ASSERT_TRUE(context.has_value());
  ASSERT_TRUE(context->has_repository());
  // No trailing separator: the directory must compare equal to the same path written plainly.
  EXPECT_EQ(context->work_dir().string(), fs::canonical(repo.dir()).string());
}

// The library's own answer: whether it finds a repository from `start`, and its work tree.
std::optional<std::string> library_work_tree(const fs::path& start) {
  git_libgit2_init();
  git_repository* raw = nullptr;
  // With flags 0 and no ceiling directories, libgit2 walks up from `start` through its parents.
  if (git_repository_open_ext(&raw, start.c_str(), 0, nullptr) != 0) return std::nullopt;
  // The pointer belongs to `raw`, so the text is copied before the repository is freed. libgit2
  // ends the directory with a slash, which is cut below so that it can equal `work_dir()`.
  std::string top = git_repository_workdir(raw) != nullptr ? git_repository_workdir(raw) : "";
  git_repository_free(raw);
  git_libgit2_shutdown();
  while (top.size() > 1 && top.back() == '/') top.pop_back();
  return top;
}

// Loading finds the repository without the library where it can; wherever it starts, the
// answer is the library's.
TEST(GitContextTest, FindsTheRepositoryTheLibraryFinds) {
  TestRepo repo;
  repo.write("sub/deeper/file.txt", "x\n");
  TestRepo worktree_config;
  // This configuration puts the work tree inside another repository, so it can't be derived from
  // where `.git` lies.
  worktree_config.git({"config", "core.worktree", (repo.dir() / "sub").string()});
  TestRepo linked;
  linked.commit("first");
  const fs::path linked_tree = testing::make_temp_dir() / "linked";
  // In a linked work tree `.git` is a file that points to the main repository, not a directory.
  linked.git({"worktree", "add", "-q", linked_tree.string()});
  const fs::path outside = testing::make_temp_dir();
  fs::create_directory_symlink(repo.dir() / "sub", outside / "link");
  // An empty `.git` directory has no HEAD, objects or refs, so its name alone must not make it
  // count as a repository.
  fs::create_directories(outside / "broken" / ".git");

  for (const fs::path& start :
       {repo.dir(), repo.dir() / "sub" / "deeper", repo.dir() / ".git", outside / "link", outside,
        outside / "broken", worktree_config.dir(), linked_tree, linked_tree / ".",
        outside / "missing"}) {
    auto context = GitContext::open(start);
    ASSERT_TRUE(context.has_value()) << start;
    const auto expected = library_work_tree(start);
    EXPECT_EQ(context->has_repository(), expected.has_value()) << start;
    if (expected && context->has_repository()) {
      EXPECT_EQ(context->work_dir().string(), *expected) << start;
      EXPECT_TRUE(context->repo().has_value()) << start;
    }
  }
  fs::remove_all(outside);
  // The parent is the temporary directory made for the linked tree, so removing it takes both.
  fs::remove_all(linked_tree.parent_path());
}

TEST(GitContextTest, ABareRepositoryIsRefused) {
  TestRepo bare(/*bare=*/true);
  // A start in `objects` reaches the bare repository only by going up one level.
  for (const fs::path& start : {bare.dir(), bare.dir() / "objects"}) {
    auto context = GitContext::open(start);
    ASSERT_FALSE(context.has_value()) << start;
    EXPECT_EQ(message_of(context.error()), "git error: bare repositories are not supported");
  }
}

TEST(GitContextTest, HeadCommitFollowsHeadAndIsAbsentWithoutCommits) {
  TestRepo repo;
  // The context is opened before the first commit and kept to the end, so the checks below show
  // that each call reads HEAD anew instead of repeating an earlier answer.
  auto context = GitContext::open(repo.dir());
  ASSERT_TRUE(context.has_value());
  EXPECT_FALSE(context->head_commit().has_value());

  const std::string first = repo.commit("first");
  const std::string second = repo.commit("second");
  auto head = context->head_commit();
  ASSERT_TRUE(head.has_value());
  EXPECT_EQ(head->str(), second);

  // A detached HEAD holds the commit hash itself rather than the name of a branch.
  repo.git({"checkout", "-q", "--detach", first});
  ASSERT_TRUE(context->head_commit().has_value());
  EXPECT_EQ(context->head_commit()->str(), first);
}

TEST(GitContextTest, CommitterNameNeedsANameAndAnEmail) {
  struct Case {
    std::string name;
    std::string email;
    std::string expected;  // the name, or the error message
    bool ok;
  };
  // git's reason follows the message; without guessing (which depends on the machine's name
  // and its user database) git names what is missing.
  const Case cases[] = {
      {"", "",
       "git error: no committer identity configured: no email was given and auto-detection is "
       "disabled",
       false},
      {"Cy Commit", "",
       "git error: no committer identity configured: no email was given and auto-detection is "
       "disabled",
       false},
      {"", "cy@example.com",
       "git error: no committer identity configured: no name was given and auto-detection is "
       "disabled",
       false},
      {"Cy Commit", "cy@example.com", "Cy Commit", true},
  };
  // With both parts missing, git complains about the email, so the first two cases expect the same
  // text.
  for (const auto& c : cases) {
    TestRepo repo;
    repo.git({"config", "user.useConfigOnly", "true"});
    repo.configure_identity(c.name, c.email);
    auto context = GitContext::open(repo.dir());
    ASSERT_TRUE(context.has_value());
    auto name = context->committer_name();
    ASSERT_EQ(name.has_value(), c.ok) << c.name << "/" << c.email;
    EXPECT_EQ(c.ok ? *name : message_of(name.error()), c.expected);
  }
}

TEST(GitContextTest, CommitterNameThatIsNotUtf8IsReplacedNotRefused) {
  TestRepo repo;
  repo.configure_identity();
  // The byte 0xe9 followed by a newline is not valid UTF-8. Being the last `name` entry in the
  // repository's own configuration, it overrides the one set before.
  std::ofstream(repo.dir() / ".git" / "config", std::ios::app) << "[user]\n\tname = Jos\xe9\n";
  auto context = GitContext::open(repo.dir());
  ASSERT_TRUE(context.has_value());
  auto name = context->committer_name();
  ASSERT_TRUE(name.has_value()) << message_of(name.error());
  // The one bad byte becomes U+FFFD, which is `ef bf bd` in UTF-8, and the letters before it stay.
  EXPECT_EQ(*name, "Jos\xef\xbf\xbd");
}

TEST(CommitHashTest, ShortIsTheFirstEightCharacters) {
  EXPECT_EQ(CommitHash("0123456789abcdef0123456789abcdef01234567").short_hash(), "01234567");
  // A text shorter than eight characters is returned whole.
  EXPECT_EQ(CommitHash("abcde").short_hash(), "abcde");
  EXPECT_EQ(CommitHash("").short_hash(), "");
}

TEST(BaselineNameTest, RejectsEmptySlashAndWhiteSpace) {
  // White space goes beyond ASCII: `c2 a0` is the no-break space U+00A0 and `e2 80 83` the em
  // space U+2003. The literal is split before `b` because a hex escape takes in all hex digits
  // that follow, and `b` is one.
  for (const std::string text : {"", "a/b", "a b", "a\tb",
                                 "a\xc2\xa0"
                                 "b",
                                 "a\nb", "\xe2\x80\x83"}) {
    auto name = BaselineName::from_str(text);
    ASSERT_FALSE(name.has_value()) << text;
    EXPECT_EQ(message_of(name.error()), "invalid baseline name `" + text +
                                            "`: must be non-empty and contain no `/` or "
                                            "whitespace");
  }
}

TEST(BaselineNameTest, AcceptsVersionsAndPrintsBare) {
  for (const std::string text : {"1.0.0-rc.1", "Q3_release", "2.3.4+build.7"}) {
    auto name = BaselineName::from_str(text);
    ASSERT_TRUE(name.has_value()) << text;
    EXPECT_EQ(name->str(), text);
    EXPECT_EQ(name->tag_name(), "vell/" + text);
    // A width has no effect on a baseline name, neither in fmt nor on a stream: `Q3_release`
    // prints as `[Q3_release]`, with no padding up to 20.
    EXPECT_EQ(fmt::format("[{:>20}]", *name), "[" + text + "]");
    std::ostringstream out;
    out.width(20);
    out << *name;
    EXPECT_EQ(out.str(), text);
  }
}

}  // namespace
}  // namespace vell::git
