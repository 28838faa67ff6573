/*
 * Checks which commits `requirement_history` lists for one file, and in what order. The tests
 * build a history commit by commit and compare the subjects, newest first. A commit is expected
 * when it gives the file content that differs from a parent's; deletions, mode changes and commits
 * to other files are not.
 */
#include <gtest/gtest.h>

#include "core/git/git_context.hpp"
#include "test_repo.hpp"

namespace vell::git {
namespace {

namespace fs = std::filesystem;

class HistoryTest : public testing::RepoTest {
 protected:
  const fs::path file_ = ".vell/requirements/REQ-1.toml";

  // The subjects of the listed commits, newest first.
  std::vector<std::string> subjects(const fs::path& path) {
    auto history = context().requirement_history(path);
    if (!history) return {"error: " + history.error().message()};
    std::vector<std::string> result;
    for (const auto& commit : history->commits) {
      // Without a newline `find` gives npos, and `substr` then takes the whole message.
      result.push_back(commit.message.substr(0, commit.message.find('\n')));
    }
    return result;
  }
  std::vector<std::string> subjects() { return subjects(repo_.dir() / file_); }
};

TEST_F(HistoryTest, NoCommitsGiveAnEmptyHistory) {
  // The file is on disk but there is no commit yet, which is an empty history and not an error.
  repo_.write(file_, "a");
  EXPECT_EQ(subjects(), std::vector<std::string>{});
}

TEST_F(HistoryTest, AFileAddedInTheRootCommitAndNeverChanged) {
  repo_.write(file_, "a");
  // This is git's raw date form: seconds since the epoch, then the offset from UTC.
  const std::string root = repo_.commit("add\n\nwith a body", "@1704067200 +0200");
  repo_.write("other.txt", "x");
  repo_.commit("unrelated");
  auto history = context().requirement_history(repo_.dir() / file_);
  ASSERT_TRUE(history.has_value()) << history.error().message();
  ASSERT_EQ(history->commits.size(), 1u);
  EXPECT_TRUE(history->cut_short_at.empty());
  const CommitInfo& info = history->commits.front();
  EXPECT_EQ(info.hash.str(), root);
  EXPECT_EQ(info.author, "Ada Author");
  ASSERT_TRUE(info.timestamp.has_value());
  // The offset of two hours does not shift the count.
  EXPECT_EQ(info.timestamp->time_since_epoch().count(), 1704067200);
  EXPECT_EQ(info.message, "add\n\nwith a body\n");
}

TEST_F(HistoryTest, PathsOutsideTheTreeOrNeverCommittedHaveNoHistory) {
  repo_.write(file_, "a");
  repo_.commit("add");
  const fs::path outside = testing::make_temp_dir();
  EXPECT_EQ(subjects(outside / "REQ-1.toml"), std::vector<std::string>{});
  EXPECT_EQ(subjects(repo_.dir() / "never.toml"), std::vector<std::string>{});
  fs::remove_all(outside);
}

TEST_F(HistoryTest, ARelativePathFromTheWorkTreeIsAccepted) {
  repo_.write(file_, "a");
  repo_.commit("add");
  EXPECT_EQ(subjects(file_), std::vector<std::string>{"add"});
}

TEST_F(HistoryTest, DeleteReAddAndRevert) {
  repo_.write(file_, "one");
  repo_.commit("add");
  repo_.write(file_, "two");
  repo_.commit("change");
  repo_.remove(file_);
  repo_.commit("delete");
  repo_.write(file_, "two");
  repo_.commit("re-add");
  repo_.write(file_, "one");
  repo_.commit("revert");
  // The execute bit changes the file's mode but not its content, so the commit made from it is not
  // listed.
  fs::permissions(repo_.dir() / file_, fs::perms::owner_exec, fs::perm_options::add);
  repo_.commit("mode only");
  // `delete` is not listed, as the file is gone in it. `re-add` is, even though it brings back the
  // text from before the deletion, because its parent has no such file.
  EXPECT_EQ(subjects(), (std::vector<std::string>{"revert", "re-add", "change", "add"}));
}

TEST_F(HistoryTest, MergesAreListedWhenTheFileDiffersFromAParent) {
  repo_.write(file_, "base");
  repo_.commit("base");
  repo_.git({"checkout", "-q", "-b", "side"});
  repo_.write(file_, "side change");
  repo_.commit("side change");
  repo_.git({"checkout", "-q", "main"});
  repo_.write("unrelated.txt", "x");
  repo_.commit("main work");
  // The merged file equals the one on `side` but not the one on `main`; a difference from one
  // parent is enough.
  repo_.git({"merge", "-q", "--no-ff", "-m", "merge side", "side"});
  // A merge in which the file is the same in every parent is not listed.
  repo_.git({"checkout", "-q", "-b", "other"});
  repo_.write("other.txt", "y");
  repo_.commit("other work");
  repo_.git({"checkout", "-q", "main"});
  // `main` has not moved since `other` branched off, so without `--no-ff` this would fast-forward
  // and make no merge commit.
  repo_.git({"merge", "-q", "--no-ff", "-m", "merge other", "other"});
  EXPECT_EQ(subjects(), (std::vector<std::string>{"merge side", "side change", "base"}));
}

TEST_F(HistoryTest, CommitsSharingASecondAreListedNewestFirst) {
  repo_.write(file_, "0");
  repo_.commit("first");
  // From here on the commit times are equal, so only the parent links can tell which commit is
  // newer.
  repo_.stop_clock();
  std::vector<std::string> expected = {"first"};
  for (const char* step : {"a", "b", "c", "d", "e", "f", "g", "h"}) {
    repo_.write(file_, step);
    repo_.commit(step);
    // These commits leave the requirement alone: the walk has to pass through them without listing
    // them.
    repo_.write("other.txt", step);
    repo_.commit(std::string("other ") + step);
    expected.insert(expected.begin(), step);
  }
  // A clock set back: the child is older than its parent and still comes first.
  repo_.write(file_, "skewed");
  repo_.commit("skewed", "@1700000000 +0000");
  expected.insert(expected.begin(), "skewed");
  EXPECT_EQ(subjects(), expected);
}

}  // namespace
}  // namespace vell::git
