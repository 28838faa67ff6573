/*
 * Checks the ignore rules from the smallest part up: which patterns parse, how a line becomes a
 * pattern, and how stacked directories decide a match. The stacking tests push directories from
 * the outside in, ask match() about absolute paths, and pop in reverse order. Nothing is read from
 * disk, since the rule files are parsed from literals.
 */
#include "util/ignore_rules.hpp"

#include <gtest/gtest.h>

namespace vell::util {
namespace {

// A `]` right after `[` or `[!` is an ordinary member, so `[]` and `[!]` are never closed while
// `[]]` is complete. In `\[` the bracket is escaped and opens no class.
TEST(IgnorePatternTest, RefusesBracketClassesGitCouldNeverMatch) {
  for (std::string_view bad : {"[", "a[b", "[]", "[!]", "x[[:bogus:]]", "[a\\"}) {
    EXPECT_FALSE(IgnorePattern::parse(bad).has_value()) << bad;
  }
  for (std::string_view good : {"[]]", "[!]a]", "\\[", "[[:digit:]]", "[[:]", "[a-]"}) {
    EXPECT_TRUE(IgnorePattern::parse(good).has_value()) << good;
  }
}

TEST(IgnorePatternTest, LinesOfAnIgnoreFile) {
  EXPECT_EQ(ignore_line_pattern("# note"), std::nullopt);
  EXPECT_EQ(ignore_line_pattern("   "), std::nullopt);
  EXPECT_EQ(ignore_line_pattern(" lead"), " lead");
  EXPECT_EQ(ignore_line_pattern("a  "), "a");
  // The backslash protects only the space right after it; the second space is still trimmed.
  EXPECT_EQ(ignore_line_pattern("a\\  "), "a\\ ");
  EXPECT_EQ(ignore_line_pattern("a \\"), "a \\");
  EXPECT_EQ(ignore_line_pattern("\\#x"), "\\#x");
  // git reads a line as a C string: a NUL byte ends it, before its trailing spaces go.
  EXPECT_EQ(ignore_line_pattern(std::string_view("x\0y", 3)), "x");
  EXPECT_EQ(ignore_line_pattern(std::string_view("keep  \0 z", 10)), "keep");
  EXPECT_EQ(ignore_line_pattern(std::string_view("\0#x", 3)), std::nullopt);
}

TEST(IgnoreRulesTest, DotIgnoreWinsInItsDirectoryAndGitRulesNeedARepository) {
  const IgnoreFile dot_ignore = IgnoreFile::parse("!keep.log\n");
  const IgnoreFile gitignore = IgnoreFile::parse("*.log\n");
  {
    // Outside a repository only the .ignore files count.
    IgnoreRules rules;
    // Without a repository `*.log` from the .gitignore is not applied, so a.log matches nothing.
    rules.push_directory("/r", dot_ignore, gitignore);
    EXPECT_EQ(rules.match("/r/a.log", false), IgnoreMatch::kNone);
    EXPECT_EQ(rules.match("/r/keep.log", false), IgnoreMatch::kWhitelist);
  }
  IgnoreRules rules;
  rules.push_directory(
      "/r", dot_ignore, gitignore,
      IgnoreRepository{"/r", IgnoreFile::parse("/sub/x\n"), IgnoreFile::parse("*.tmp\n")});
  rules.push_directory("/r/sub", IgnoreFile(), IgnoreFile::parse("!*.log\n"));
  EXPECT_TRUE(rules.in_repository());
  EXPECT_EQ(rules.match("/r/a.log", false), IgnoreMatch::kIgnore);
  EXPECT_EQ(rules.match("/r/sub/a.log", false), IgnoreMatch::kWhitelist);  // deeper wins
  EXPECT_EQ(rules.match("/r/sub/keep.log", false), IgnoreMatch::kWhitelist);
  // `/sub/x` comes from the exclude file and is anchored at the repository's root, not at the
  // directory pushed last.
  EXPECT_EQ(rules.match("/r/sub/x", true), IgnoreMatch::kIgnore);
  EXPECT_EQ(rules.match("/r/sub/b.tmp", false), IgnoreMatch::kIgnore);

  // A nested work tree has rules of its own; the outer .gitignore files stop at its root.
  rules.push_directory("/r/sub/inner", IgnoreFile(), IgnoreFile(),
                       IgnoreRepository{"/r/sub/inner", IgnoreFile(), IgnoreFile()});
  // The outer global `*.tmp` no longer applies here, but the .ignore file of `/r` still reaches
  // across the work tree's edge and lets keep.log in.
  EXPECT_EQ(rules.match("/r/sub/inner/b.tmp", false), IgnoreMatch::kNone);
  EXPECT_EQ(rules.match("/r/sub/inner/keep.log", false), IgnoreMatch::kWhitelist);
  rules.pop_directory();
  rules.pop_directory();
  // With only `/r` left on the stack, `!*.log` is gone and `*.log` decides again.
  EXPECT_EQ(rules.match("/r/sub/a.log", false), IgnoreMatch::kIgnore);
  rules.pop_directory();
  EXPECT_FALSE(rules.in_repository());
}

TEST(IgnoreRulesTest, DeeperFilesWinWhateverTheirKind) {
  IgnoreRules rules;
  rules.push_directory("/r", IgnoreFile::parse("keep*\n*.tmp\n"), IgnoreFile::parse("!b.tmp\n"),
                       IgnoreRepository{"/r", IgnoreFile(), IgnoreFile()});
  rules.push_directory("/r/sub", IgnoreFile::parse("!keep2\n"), IgnoreFile::parse("!keep\na.tmp\n"));
  EXPECT_EQ(rules.match("/r/keep", false), IgnoreMatch::kIgnore);
  EXPECT_EQ(rules.match("/r/b.tmp", false), IgnoreMatch::kIgnore);  // .ignore first in /r
  EXPECT_EQ(rules.match("/r/sub/keep", false), IgnoreMatch::kWhitelist);
  EXPECT_EQ(rules.match("/r/sub/keep2", false), IgnoreMatch::kWhitelist);
  // No rule in `/r/sub` matches keep3, so `keep*` from `/r` decides.
  EXPECT_EQ(rules.match("/r/sub/keep3", false), IgnoreMatch::kIgnore);
  EXPECT_EQ(rules.match("/r/sub/a.tmp", false), IgnoreMatch::kIgnore);
}

// `/ra` shares characters with `/r` but not a component, and a path is not below itself.
TEST(IgnoreRulesTest, PathBelowIsComponentWise) {
  EXPECT_EQ(path_below("/r/a/b", "/r"), "a/b");
  EXPECT_EQ(path_below("/ra/b", "/r"), std::nullopt);
  EXPECT_EQ(path_below("/r", "/r"), std::nullopt);
  EXPECT_EQ(path_below("/a", "/"), "a");
}

}  // namespace
}  // namespace vell::util
