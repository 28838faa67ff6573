#include "util/wildmatch.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace vell::util {
namespace {

struct GlobCase {
  std::string glob;
  std::string text;
  bool matches;
};

std::string repeated(std::string_view piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// A path `depth` folders deep ending in `name`.
std::string deep_path(int depth, std::string_view name) {
  std::string path;
  for (int i = 0; i < depth; ++i) path += "d" + std::to_string(i) + "/";
  return path + std::string(name);
}

TEST(WildmatchTest, StarsSlashesAndEscapesAsGitReadsThem) {
  const std::vector<GlobCase> cases = {
      // "**/" at the start or between slashes spans any number of folders, none included.
      {"**/b", "b", true},
      {"**/b", "a/c/b", true},
      {"**/b", "/b", true},
      {"**/b", "ab", false},
      {"a/**/b", "a/b", true},
      {"a/**/b", "a/x/y/b", true},
      {"a/**/b", "a//b", true},
      {"a/**/b", "a/xb", false},
      {"a/**", "a/", true},
      {"a/**", "a/x/y", true},
      {"a/**", "a", false},
      {"**", "a/b", true},
      {"**", "", true},
      {"***/b", "x/y/b", true},
      {"**/**/**/b", "b", true},
      {"**/**/**/b", "x/y/b", true},
      {"**/**/**/b", "x/y/c", false},
      {"**/*/**/c", "/c", true},
      {"**/*/**/c", "c", false},
      {"**/*/**/c", "a/b/c", true},
      {"[a-c]*/**/z", "b1/z", true},
      {"[a-c]*/**/z", "d1/z", false},
      // Anywhere else "**" is one star, which stops at "/" like "?" and classes.
      {"a**b", "axxb", true},
      {"a**b", "a/b", false},
      {"a/**b", "a/xb", true},
      {"a/**b", "a/x/b", false},
      {"*", "a/b", false},
      {"*/b", "/b", true},
      {"*/b", "a/c/b", false},
      {"?", "/", false},
      {"[/]", "/", false},
      {"[!a]", "/", false},
      {"*.[ch]", "x.c", true},
      {"*.[ch]", "d/x.c", false},
      // Before an escaped "/" git lets "**" span folders but not match nothing.
      {"**\\/b", "x/y/b", true},
      {"**\\/b", "b", false},
      // A backslash makes the next character literal; a trailing one matches nothing.
      {"\\*", "*", true},
      {"\\*", "x", false},
      {"a\\", "a", false},
      {"a\\", "a\\", false},
      {std::string("a\0b", 3), std::string("a\0b", 3), true},
      // NUL is an ordinary byte, though no range starts at it.
      {std::string("[\0-b]", 5), "-", true},
      {std::string("[\0-b]", 5), std::string("\x01", 1), false},
  };
  for (const GlobCase& c : cases) {
    EXPECT_EQ(wildmatch(c.glob, c.text), c.matches) << c.glob << " against " << c.text;
  }
}

struct FoldCase {
  std::string glob;
  std::string text;
  bool folded;  // whether it matches with case folded
  bool exact;   // and without
};

// What git's matcher answers, as `git -c core.ignorecase=... ls-files` shows: the text's
// upper-case letters are read as lower-case, the glob's own too, but not those a backslash
// makes literal nor those in a class, outside a range or [:upper:]. Classes are ASCII only,
// and git's space is no vertical tab or form feed.
TEST(WildmatchTest, ClassesAndCaseFoldingAsGitHasThem) {
  const std::vector<FoldCase> cases = {
      {"build", "Build", true, false},
      {"BUILD", "build", true, false},
      {"*.PY", "x.py", true, false},
      {"out.py", "OUT.PY", true, false},
      {"\\b", "B", true, false},
      {"\\B", "B", false, true},
      {"\\B", "b", false, false},
      {"[B]", "B", false, true},
      {"[b]", "B", true, false},
      {"[!B]", "B", true, false},
      {"[A-C]x", "bx", true, false},
      {"[a-c]x", "BX", true, false},
      {"[[:upper:]]", "b", true, false},
      {"[[:upper:]]", "B", true, true},
      {"[[:lower:]]", "B", true, false},
      {"[[:space:]]", " ", true, true},
      {"[[:space:]]", "\t", true, true},
      {"[[:space:]]", "\r", true, true},
      {"[[:space:]]", "\v", false, false},
      {"[[:space:]]", "\f", false, false},
      {"[[:alpha:]]", "\xE9", false, false},
      {"[[:punct:]]", "~", true, true},
      {"[[:cntrl:]]", "\x7F", true, true},
      {"[[:graph:]]", " ", false, false},
      // Long enough for the matcher that keeps its steps.
      {repeated("[a-c]?", 40) + "X.PY", repeated("BQ", 40) + "x.py", true, false},
      {repeated("[A-C]?", 40) + "\\X", repeated("bq", 40) + "X", false, false},
  };
  for (const FoldCase& c : cases) {
    auto folded = Wildmatch::compile(c.glob, true);
    auto exact = Wildmatch::compile(c.glob);
    ASSERT_TRUE(folded && exact) << c.glob;
    EXPECT_EQ(folded->matches(c.text), c.folded) << c.glob << " against " << c.text;
    EXPECT_EQ(exact->matches(c.text), c.exact) << c.glob << " against " << c.text;
  }
}

TEST(WildmatchTest, GlobsThatWouldBacktrackAnswerWithinASecond) {
  const std::vector<GlobCase> cases = {
      {repeated("**/", 27) + "x.py", deep_path(42, "x.py"), true},
      {repeated("**/", 27) + "x.py", deep_path(42, "y.py"), false},
      {repeated("**/", 27) + "x.py", deep_path(42, "x.py/z"), false},
      // Long enough to need more than one word of states.
      {repeated("**/", 70) + "x.py", deep_path(80, "x.py"), true},
      {repeated("**/", 70) + "x.py", deep_path(80, "x.pyc"), false},
      {repeated("d*/**/", 40) + "x", deep_path(42, "x"), true},
      {repeated("d*/**/", 40) + "x", deep_path(39, "x"), false},
      {repeated("[a-c]?", 40) + "*.py", repeated("bx", 40) + "z.py", true},
      {repeated("[a-c]?", 40) + "*.py", repeated("bx", 39) + "b/z.py", false},
      {repeated("*a", 40) + "b", repeated("a", 300), false},
      {repeated("a*", 40), repeated("a", 300), true},
  };
  const auto start = std::chrono::steady_clock::now();
  for (const GlobCase& c : cases) {
    EXPECT_EQ(wildmatch(c.glob, c.text), c.matches) << c.glob << " against " << c.text;
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

}  // namespace
}  // namespace vell::util
