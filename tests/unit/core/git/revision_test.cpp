/*
 * Resolves revision texts through a GitContext and compares the outcome with ids that the git
 * program reported for the same repository. The fixture puts three commits on main before a test
 * starts; the test then adds tags, branches or refs with the git program and resolves names
 * against them. Each lookup through the fixture opens a new context, so it sees the refs as they
 * stand at that moment. A repository without commits is tested apart, since the fixture cannot
 * provide one.
 */
#include <gtest/gtest.h>

#include "core/git/git_context.hpp"
#include "test_repo.hpp"

namespace vell::git {
namespace {

using testing::TestRepo;

class RevisionTest : public testing::RepoTest {
 protected:
  void SetUp() override {
    first_ = repo_.commit("first");
    second_ = repo_.commit("second");
    third_ = repo_.commit("third");
  }
  // Folds success and failure into one string, so one comparison checks either. A hex id cannot
  // start with "error: ", so the two never mix.
  std::string resolved(std::string_view revision) {
    auto commit = context().resolve_commit(revision);
    return commit ? commit->str() : "error: " + commit.error().message();
  }

  std::string first_, second_, third_;
};

TEST_F(RevisionTest, ABaselineWinsOverABranchWhichWinsOverAPlainTag) {
  // The same name stands for three different commits, and deleting the current winner uncovers the
  // next. The baseline is an annotated tag, so the result must be the commit it points to, not the
  // tag object's own id.
  repo_.git({"tag", "-a", "-m", "baseline", "vell/1.0", first_});
  repo_.git({"branch", "1.0", second_});
  repo_.git({"tag", "1.0", third_});
  EXPECT_EQ(resolved("1.0"), first_);
  repo_.git({"tag", "-d", "vell/1.0"});
  EXPECT_EQ(resolved("1.0"), second_);
  repo_.git({"branch", "-D", "1.0"});
  EXPECT_EQ(resolved("1.0"), third_);
}

TEST_F(RevisionTest, NamesAndExpressionsThatNameOneCommit) {
  // Writes the remote-tracking ref directly, so no remote has to exist.
  repo_.git({"update-ref", "refs/remotes/origin/main", first_});
  repo_.git({"branch", "feature/x", second_});
  repo_.git({"tag", "-a", "-m", "annotated", "release/1.0", first_});
  struct Case {
    std::string revision;
    std::string expected;
  };
  const Case cases[] = {
      {"HEAD", third_},        {"main", third_},       {"refs/heads/main", third_},
      {"origin/main", first_}, {"feature/x", second_}, {"release/1.0", first_},
      {"HEAD~1", second_},     {"HEAD^^", first_},     {first_.substr(0, 7), first_},
      {second_, second_},
  };
  for (const auto& c : cases) EXPECT_EQ(resolved(c.revision), c.expected) << c.revision;
}

TEST_F(RevisionTest, RangesAndUnknownNamesCannotBeResolved) {
  for (const std::string revision :
       {"HEAD~1..HEAD", "main...HEAD", "nope", "", "-x", "refs/heads/nope", "origin/nope"}) {
    EXPECT_EQ(resolved(revision), "error: git error: could not resolve '" + revision +
                                      "' as a git ref or vell baseline");
  }
}

TEST_F(RevisionTest, TreeIdIsTheCommitsRootTree) {
  repo_.write("a.txt", "a\n");
  repo_.commit("with a file");
  // HEAD~1 is now the third commit, whose tree is empty, while HEAD's tree holds a.txt; returning
  // the wrong commit's tree would therefore show.
  auto tree = context().resolve_ref_tree_id("HEAD~1");
  ASSERT_TRUE(tree.has_value()) << tree.error().message();
  EXPECT_EQ(tree->str(), repo_.git({"rev-parse", "HEAD~1^{tree}"}));
  auto same = context().commit_oid_to_tree_id(CommitHash(repo_.git({"rev-parse", "HEAD"})));
  ASSERT_TRUE(same.has_value());
  EXPECT_EQ(same->str(), repo_.git({"rev-parse", "HEAD^{tree}"}));
}

TEST_F(RevisionTest, AnObjectThatIsNoCommitFailsWithTheLibrarysMessage) {
  const std::string tree = repo_.git({"rev-parse", "HEAD^{tree}"});
  // The name "tree" is found as a baseline tag, so the failure has to come from turning the tree
  // into a commit, not from the lookup.
  repo_.git({"tag", "vell/tree", tree});
  for (const char* revision : {"HEAD^{tree}", "tree"}) {
    const std::string result = resolved(revision);
    EXPECT_EQ(result.rfind("error: git error: ", 0), 0u) << result;
    EXPECT_EQ(result.find("could not resolve"), std::string::npos) << result;
  }
}

TEST(RevisionUnbornTest, HeadOfARepositoryWithoutCommitsFails) {
  TestRepo repo;
  auto context = GitContext::open(repo.dir());
  ASSERT_TRUE(context.has_value());
  auto tree = context->resolve_ref_tree_id("HEAD");
  ASSERT_FALSE(tree.has_value());
  const std::string message = tree.error().message();
  EXPECT_EQ(message.rfind("git error: ", 0), 0u);
  EXPECT_NE(message, "git error: ");
  EXPECT_EQ(message.find("could not resolve"), std::string::npos) << message;
  // Any other name still ends in the could-not-resolve message.
  EXPECT_EQ(context->resolve_ref_tree_id("main").error().message(),
            "git error: could not resolve 'main' as a git ref or vell baseline");
}

}  // namespace
}  // namespace vell::git
