/*
 * Tests how GitContext lists and creates baselines, which are tags under refs/tags/vell/, against
 * real repositories. The listing tests make tags with git commands and read them back through the
 * context; the creating tests go the other way and inspect the new tag with git. Listed baselines
 * lose the vell/ prefix and come undated first, then by ascending date, then by name.
 */
#include <gtest/gtest.h>

#include "core/git/git_context.hpp"
#include "test_repo.hpp"

namespace vell::git {
namespace {

using testing::TestRepo;

class BaselinesTest : public testing::RepoTest {
 protected:
  // The fixed date gives plain tags a known time, 1704067200, in the expected lists.
  void SetUp() override { head_ = repo_.commit("first commit\n\nbody", "@1704067200 +0000"); }
  // Unwraps without a check, so the text must be one that BaselineName accepts. That includes
  // names such as "a..b", which are refused only later, by the git rules.
  BaselineName name(std::string_view text) { return *BaselineName::from_str(text); }
  // "name|message|seconds" per baseline, in the listed order.
  std::vector<std::string> listed() {
    auto baselines = context().baselines();
    // An error becomes the only line, so a failed comparison shows its message.
    if (!baselines) return {"error: " + baselines.error().message()};
    std::vector<std::string> lines;
    for (const auto& b : *baselines) {
      lines.push_back(b.name + "|" + b.message + "|" +
                      (b.date ? std::to_string(b.date->time_since_epoch().count()) : "-"));
    }
    return lines;
  }

  std::string head_;
};

TEST_F(BaselinesTest, NoBaselineTagsGiveAnEmptyList) {
  // Lies outside vell/, so it must not be listed.
  repo_.git({"tag", "-a", "-m", "not ours", "v1.0"});
  EXPECT_EQ(listed(), std::vector<std::string>{});
}

TEST_F(BaselinesTest, AnnotatedAndPlainTagsCarryTheirOwnMessageAndDate) {
  // A plain tag takes the commit's message and committer time, an annotated one its own.
  repo_.git({"tag", "vell/plain"});
  // 2.0 is dated before 1.0, so the expected order can come only from the dates, not from the
  // names.
  repo_.git({"tag", "-a", "-m", "Requirements baseline 2.0", "vell/2.0"}, "@1800000000 +0000");
  repo_.git({"tag", "-a", "-m", "Requirements baseline 1.0", "vell/1.0"}, "@1900000000 +0000");
  EXPECT_EQ(listed(), (std::vector<std::string>{
                          "plain|first commit\n\nbody\n|1704067200",
                          "2.0|Requirements baseline 2.0\n|1800000000",
                          "1.0|Requirements baseline 1.0\n|1900000000",
                      }));
}

TEST_F(BaselinesTest, UndatedFirstEqualDatesByNameAndNonCommitsSkipped) {
  // Made in the order b, a with equal dates, so a listing in creation order would fail.
  repo_.git({"tag", "vell/b"});
  repo_.git({"tag", "vell/a"});
  // Neither this tag, which leads to a tree, nor the symbolic ref below may appear in the list.
  repo_.git({"tag", "vell/tree", "HEAD^{tree}"});
  repo_.git({"symbolic-ref", "refs/tags/vell/symbolic", "refs/heads/main"});
  // A tag object without a tagger line has no date.
  const std::string object = "object " + head_ + "\ntype commit\ntag vell/untagged\n\nno tagger\n";
  // `git tag -a` always writes a tagger, so the object is stored from raw text. `--literally` lets
  // hash-object take it without the usual format checks, and update-ref then makes it a tag.
  repo_.write("tag.txt", object);
  const std::string tag = repo_.git({"hash-object", "-t", "tag", "-w", "--literally", "tag.txt"});
  repo_.git({"update-ref", "refs/tags/vell/untagged", tag});
  EXPECT_EQ(listed(), (std::vector<std::string>{
                          "untagged|no tagger\n|-",
                          "a|first commit\n\nbody\n|1704067200",
                          "b|first commit\n\nbody\n|1704067200",
                      }));
}

TEST_F(BaselinesTest, CreatingABaselineTagAndCreatingItTwice) {
  // The tag has to carry this identity as its tagger.
  repo_.configure_identity("Cy Commit", "cy@example.com");
  // Has no newline at the end, and must be read back without one; `git tag -m` adds one, as the
  // lists above show.
  const std::string message = "Requirements baseline 1.0.0\n\nProject: demo";
  auto created = context().create_baseline_tag(name("1.0.0"), message);
  ASSERT_TRUE(created.has_value()) << created.error().message();
  // The type "tag" means an annotated tag object, as a plain tag would give "commit". Peeling it
  // with ^{commit} must lead to HEAD.
  EXPECT_EQ(repo_.git({"cat-file", "-t", "vell/1.0.0"}), "tag");
  EXPECT_EQ(repo_.git({"rev-parse", "vell/1.0.0^{commit}"}), head_);
  EXPECT_EQ(
      repo_.git({"for-each-ref", "--format=%(taggername) %(taggeremail)", "refs/tags/vell/1.0.0"}),
      "Cy Commit <cy@example.com>");
  auto baselines = context().baselines();
  ASSERT_TRUE(baselines.has_value());
  ASSERT_EQ(baselines->size(), 1u);
  EXPECT_EQ(baselines->front().name, "1.0.0");
  EXPECT_EQ(baselines->front().message, message);
  EXPECT_TRUE(baselines->front().date.has_value());

  // The id of the tag object covers its target and message, so an equal id later proves that the
  // tag was not replaced.
  const std::string before = repo_.git({"rev-parse", "vell/1.0.0"});
  EXPECT_FALSE(context().check_new_baseline(name("1.0.0")).has_value());
  EXPECT_EQ(context().check_new_baseline(name("1.0.0")).error().message(),
            "git error: tag `vell/1.0.0` already exists");
  // Moves HEAD, so that a tag made anew would point elsewhere.
  repo_.commit("later");
  auto again = context().create_baseline_tag(name("1.0.0"), "other message");
  ASSERT_FALSE(again.has_value());
  // rfind from position 0 tests the start only: the wording after the prefix is left open.
  EXPECT_EQ(again.error().message().rfind("git error: ", 0), 0u);
  EXPECT_EQ(repo_.git({"rev-parse", "vell/1.0.0"}), before);
}

TEST_F(BaselinesTest, ANameGitWouldRefuseIsRejectedBeforeAnythingIsWritten) {
  repo_.configure_identity();
  // Each name breaks a different git rule: two dots in a row, the ending ".lock", "~", ":", "?"
  // and a dot at the end.
  for (const std::string text : {"a..b", "1.0.lock", "bad~1", "x:y", "q?", "end."}) {
    auto check = context().check_new_baseline(name(text));
    ASSERT_FALSE(check.has_value()) << text;
    EXPECT_EQ(check.error().message(),
              "git error: `vell/" + text + "` is not a valid git tag name");
    // The identity is configured and the commit exists, so the name alone can be the reason, and
    // the error must equal that of the check.
    auto created = context().create_baseline_tag(name(text), "m");
    ASSERT_FALSE(created.has_value()) << text;
    EXPECT_EQ(created.error().message(), check.error().message());
  }
  EXPECT_EQ(repo_.git({"tag", "--list"}), "");
  // A plus sign and single dots inside a name are allowed.
  EXPECT_TRUE(context().check_new_baseline(name("1.0.0+build.7")).has_value());
}

TEST_F(BaselinesTest, CreatingNeedsAnIdentityAndAHead) {
  // Keeps git from making up an identity from the user and host names.
  repo_.git({"config", "user.useConfigOnly", "true"});
  auto no_identity = context().create_baseline_tag(name("1.0.0"), "m");
  ASSERT_FALSE(no_identity.has_value());
  EXPECT_EQ(no_identity.error().message(),
            "git error: no committer identity configured: no email was given and "
            "auto-detection is disabled");

  // Has an identity but no commit, so the missing HEAD is what must fail.
  TestRepo empty;
  empty.configure_identity();
  auto opened = GitContext::open(empty.dir());
  ASSERT_TRUE(opened.has_value());
  auto no_head = opened->create_baseline_tag(name("1.0.0"), "m");
  ASSERT_FALSE(no_head.has_value());
  EXPECT_EQ(no_head.error().message().rfind("git error: ", 0), 0u);
}

}  // namespace
}  // namespace vell::git
