/*
 * Checks how a single cause is picked from git's error output: the trimmed text after the first
 * `error:` or `fatal:`, or else the first line that isn't blank.
 */
#include "core/git/git_program.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vell::git::detail {
namespace {

TEST(GitErrorLine, TheCauseIsTheFirstLineGitMarksAsAnError) {
  struct Case {
    std::string stderr_text;
    std::string cause;
  };
  // In the second case a later `fatal:` line does not replace the first. In the third, the hint
  // and warning are passed over and the spaces on both sides of the cause are cut.
  const Case cases[] = {
      {"warning: filtering not recognized by server, ignoring\n"
       "error: Server does not allow request for unadvertised object 1234\n",
       "Server does not allow request for unadvertised object 1234"},
      {"fatal: '/srv/gone' does not appear to be a git repository\n"
       "fatal: Could not read from remote repository.\n\n"
       "Please make sure you have the correct access rights\n",
       "'/srv/gone' does not appear to be a git repository"},
      {"hint: a hint\nwarning: redirecting to https://example.com/\n"
       "fatal:   could not read Username: terminal prompts disabled  \n",
       "could not read Username: terminal prompts disabled"},
      // A git that marks nothing: its first words.
      {"\n  warning: only a warning\nmore\n", "warning: only a warning"},
      {"  \n", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(git_error_line(c.stderr_text), c.cause) << c.stderr_text;
}

}  // namespace
}  // namespace vell::git::detail
