// Where findings point: columns count characters, CRLF files resolve like LF files, and a
// file that cannot be read or parsed any more keeps its findings, without lines.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "validation_fixture.hpp"

namespace vell::validation {
namespace {

using testing::Repo;
using testing::Req;

// Line 8 holds non-ASCII text before the stakeholder key; line 9 is a dotted key.
const Req kUnicode = {
    .values = {{"state", "\"Gone\""}},
    .top =
        "validation = { method = \"Pr\u00fcfung \u2713 \u2014 ok\", stakeholder = \"STK-9\" }\n"
        "trace.parents = [\"\u00dcnknown\"]\n"};

const std::vector<std::string> kUnicodeFindings = {
    "VL004 error | <root>/.vell/requirements/REQ-1.toml:5:1 | REQ-1 | state | invalid lifecycle "
    "state `Gone`",
    "VL015 error | <root>/.vell/requirements/REQ-1.toml:9:7 | REQ-1 | trace.parents | unknown "
    "parents reference `\u00dcnknown`",
    "VL023 error | <root>/.vell/requirements/REQ-1.toml:8:43 | REQ-1 | validation.stakeholder | "
    "validation.stakeholder `STK-9` is not a known stakeholder",
};

TEST(Lines, ColumnsCountCharactersNotBytes) {
  Repo repo;
  repo.requirement(kUnicode);
  EXPECT_EQ(repo.findings(), kUnicodeFindings);
}

TEST(Lines, CrlfFilesResolveLikeLfFiles) {
  std::string text = testing::requirement_text(kUnicode);
  std::string crlf;
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  Repo repo;
  repo.file(".vell/requirements/REQ-1.toml", crlf);
  EXPECT_EQ(repo.findings(), kUnicodeFindings);
}

std::string with_crlf(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

// Placed from what loading kept, a file broken since reading still gives every line.
TEST(Lines, PlacesKeptAtLoadingNeedNoFileReadAgain) {
  Repo repo;
  repo.file(".vell/requirements/REQ-1.toml", with_crlf(testing::requirement_text(kUnicode)));
  repository::RequirementSet<> set = repo.load(placing_load_options());
  repo.file(".vell/requirements/REQ-1.toml", "id = \n");
  EXPECT_EQ(repo.describe_all(validate(std::move(set))->diagnostics), kUnicodeFindings);
}

// The file that lost a duplicate id was never kept, and a key too far right to pack was not
// either: both come from the file read again, with or without places kept.
TEST(Lines, PlacesNotKeptAtLoadingComeFromTheFile) {
  Repo repo;
  repo.requirement({.top = "validation = { method = \"" + std::string(5000, 'x') +
                           "\", stakeholder = \"STK-9\" }\n"});
  repo.file(".vell/requirements/zz.toml", "\n" + testing::requirement_text({}));
  const std::vector<std::string> expected = {
      "VL101 error | <root>/.vell/requirements/zz.toml:2:1 | REQ-1 | id | ID `REQ-1` is "
      "already defined in <root>/.vell/requirements/REQ-1.toml",
      "VL023 error | <root>/.vell/requirements/REQ-1.toml:8:5029 | REQ-1 | "
      "validation.stakeholder | validation.stakeholder `STK-9` is not a known stakeholder",
  };
  EXPECT_EQ(repo.findings(), expected);
  EXPECT_EQ(repo.findings(placing_load_options()), expected);
}

TEST(Lines, FilesThatNoLongerParseKeepTheirFindingsWithoutLines) {
  Repo repo;
  repo.requirement(kUnicode);
  repo.requirement({.id = "REQ-2", .values = {{"priority", "\"Top\""}}});
  repository::RequirementSet<> set = repo.load();
  // Changed between loading and validating: one is no TOML any more, one no UTF-8.
  repo.file(".vell/requirements/REQ-1.toml", "id = \n");
  repo.file(".vell/requirements/REQ-2.toml", "id = \"\xff\"\n");
  EXPECT_EQ(repo.describe_all(validate(std::move(set))->diagnostics),
            (std::vector<std::string>{
                "VL004 error | <root>/.vell/requirements/REQ-1.toml | REQ-1 | state | invalid "
                "lifecycle state `Gone`",
                "VL015 error | <root>/.vell/requirements/REQ-1.toml | REQ-1 | trace.parents | "
                "unknown parents reference `\u00dcnknown`",
                "VL023 error | <root>/.vell/requirements/REQ-1.toml | REQ-1 | "
                "validation.stakeholder | validation.stakeholder `STK-9` is not a known "
                "stakeholder",
                "VL005 error | <root>/.vell/requirements/REQ-2.toml | REQ-2 | priority | invalid "
                "priority `Top`",
            }));
}

TEST(Lines, ValidatedSetKeepsTheItemsAndHandsOverTheLoadFindings) {
  Repo repo;
  repo.requirement({});
  repo.file(".vell/requirements/broken.toml", "id = \n");
  Validation validated = validate(repo.load()).value();
  EXPECT_TRUE(validated.set.diagnostics.empty());
  EXPECT_EQ(validated.set.requirements.size(), 1u);
  ASSERT_EQ(validated.diagnostics.size(), 1u);
  EXPECT_EQ(validated.diagnostics[0].code(), "VL100");
}

}  // namespace
}  // namespace vell::validation
