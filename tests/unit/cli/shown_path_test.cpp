// Messages name the root as the command line gave it, though the run works on it made
// absolute: the absolute root counts only where it stands whole for a path.

#include "cli/output/shown_path.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/model/entity_ref.hpp"
#include "core/model/ids.hpp"

namespace vell::cli {
namespace {

struct Case {
  std::string text;
  std::string root;
  std::string given;
  std::string shown;
};

TEST(WithRootAsGiven, ReplacesTheRootOnlyWhereItStandsWholeForAPath) {
  const Case cases[] = {
      {"io error on /w/r/./.vell/config.toml: gone", "/w/r/.", ".",
       "io error on ./.vell/config.toml: gone"},
      {"lock on /w/r/.", "/w/r/.", ".", "lock on ."},
      {"`/w/r/./a` and '/w/r/./b'", "/w/r/.", ".", "`./a` and './b'"},
      {"/w/r/repo/.vell", "/w/r/repo/", "repo/", "repo/.vell"},
      {"/w/.vell/x: gone", "/w/", "", ".vell/x: gone"},
      // A longer name that starts with the root's text, and a path that holds it further in.
      {"/w/r/.vell and /w/r/.x", "/w/r/.", ".", "/w/r/.vell and /w/r/.x"},
      {"/w/r/repo2/x and /x/w/r/repo/y", "/w/r/repo", "repo", "/w/r/repo2/x and /x/w/r/repo/y"},
      // A root given absolute is shown as it is.
      {"/w/r/repo/.vell", "/w/r/repo", "/w/r/repo", "/w/r/repo/.vell"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(with_root_as_given(c.text, c.root, c.given), c.shown) << c.text;
  }
}

TEST(ShowRootInMessages, RewordsOnlyTheFindingsThatNameTheRootAndKeepsTheRestOfThem) {
  const model::RequirementId id("REQ-SYS-0002");
  std::vector<model::Diagnostic> findings = {
      model::Diagnostic::make("VL101",
                              "ID `REQ-SYS-0002` is already defined in /w/r/./.vell/a/REQ.toml")
          ->at("/w/r/./.vell/b/REQ.toml", 1, 6)
          .subject(model::EntityRef(id))
          .field("id"),
      model::Diagnostic::make("VL101", "ID `REQ-SYS-0003` is already defined elsewhere")
          ->file("/w/r/./.vell/c/REQ.toml"),
  };
  const model::Diagnostic untouched = findings[1];
  show_root_in_messages(findings, "/w/r/.", ".");
  EXPECT_EQ(findings[0].message(), "ID `REQ-SYS-0002` is already defined in ./.vell/a/REQ.toml");
  EXPECT_EQ(findings[0].code(), "VL101");
  EXPECT_EQ(findings[0].location()->path, "/w/r/./.vell/b/REQ.toml");
  EXPECT_EQ(findings[0].location()->line, 1u);
  EXPECT_EQ(findings[0].location()->column, 6u);
  EXPECT_EQ(findings[0].subject(), model::EntityRef(id));
  EXPECT_EQ(findings[0].field(), "id");
  EXPECT_EQ(findings[1], untouched);
}

}  // namespace
}  // namespace vell::cli
