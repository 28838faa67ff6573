// The text functions of the report and the Status and Evidence columns of an activity.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/cells.hpp"
#include "report/text.hpp"
#include "unit/core/analysis/set_fixture.hpp"

namespace vell::report {
namespace {

config::Category make_category(const char* name, std::uint8_t level) {
  config::Category out;
  out.name = name;
  out.level = level;
  return out;
}

// The name is filled in, but it appears in none of the expected cells.
model::VerificationActivity named(const char* id) {
  model::VerificationActivity out;
  out.id = id;
  out.name = "x";
  return out;
}

TEST(ReportText, InlineAndCellCollapseUnicodeWhitespaceAndEscapeBarsOnly) {
  struct Case {
    std::string text;
    std::string inline_form;
    std::string cell_form;
  };
  // Line breaks, tabs and Unicode spaces count alike: a run of them becomes one space, and runs at
  // the ends vanish. The two forms differ only in the bars, each of which gets its own backslash
  // in a cell, so y||z becomes y\|\|z. Other Markdown characters, the backslash included, pass
  // through.
  const std::vector<Case> cases{
      {"  one\n two\tthree ", "one two three", "one two three"},
      {"", "", ""},
      {" \u00a0\u2028\u3000 ", "", ""},
      {"a\u00a0b\u2009c\u0085d", "a b c d", "a b c d"},
      {"x | y||z", "x | y||z", "x \\| y\\|\\|z"},
      {"`code` *b* _i_ <a> \\", "`code` *b* _i_ <a> \\", "`code` *b* _i_ <a> \\"},
      {"caf\u00e9\r\nbar", "caf\u00e9 bar", "caf\u00e9 bar"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(inline_text(c.text), c.inline_form) << c.text;
    EXPECT_EQ(cell(c.text), c.cell_form) << c.text;
  }
}

TEST(ReportText, CategoriesByLevelThenKeyAndLabels) {
  // B and C share level 1, so their keys decide between them, and A comes last because of its
  // level 2 although its key sorts first.
  config::Config config;
  config.categories["A"] = make_category("a", 2);
  config.categories["C"] = make_category("c", 1);
  config.categories["B"] = make_category("b", 1);
  std::vector<std::string> keys;
  for (const auto& [key, category] : sorted_categories(config)) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"B", "C", "A"}));
  EXPECT_EQ(category_level(config, "A"), 2);
  // An unknown key gets 255, the highest level a category can have.
  EXPECT_EQ(category_level(config, "Z"), 255);

  EXPECT_EQ(id_list(std::vector<model::RequirementId>{}), "");
  EXPECT_EQ(id_list(analysis::testing::ids({"R-1", "R-2"})), "`R-1`, `R-2`");
  EXPECT_EQ(status_label(analysis::ClosureStatus::kInProgress), "In progress");
  EXPECT_EQ(status_label(analysis::ClosureStatus::kGap), "**Gap**");
}

TEST(ReportCells, ActivityLabelPerState) {
  using Kind = analysis::ActivityState::Kind;
  analysis::RequirementVerification verification;
  // The label is looked up by id in this list of pairs. A manual state shows its own text
  // unchanged, with its spaces. One without text reads Planned, as do an id that is not in the
  // list and a null verification.
  verification.activities = {
      {"P", {Kind::kPassed, std::nullopt}},
      {"F", {Kind::kFailed, std::nullopt}},
      {"S", {Kind::kSuspect, std::nullopt}},
      {"N", {Kind::kNotRun, std::nullopt}},
      {"M", {Kind::kManual, std::string("  Done  twice ")}},
      {"B", {Kind::kManual, std::nullopt}},
      {"P", {Kind::kFailed, std::nullopt}},  // only the first pair of an id counts
  };
  const std::vector<std::pair<std::string, std::string>> cases{
      {"P", "Passed (tests)"},
      {"F", "**Failed** (tests)"},
      {"S", "**Suspect** (tests passed on older content)"},
      {"N", "Not run"},
      {"M", "  Done  twice "},
      {"B", "Planned"},
      {"X", "Planned"},
  };
  for (const auto& [id, label] : cases) EXPECT_EQ(activity_label(&verification, id), label) << id;
  EXPECT_EQ(activity_label(nullptr, "P"), "Planned");
}

// Builds the report input around one activity. The tests cover the sources of the cell in turn:
// recorded evidence, then source links, then the activity's manual fields.
class EvidenceCell : public ::testing::Test {
 protected:
  std::string cell_of(const model::VerificationActivity& activity) const {
    const ReportInput input{.set = set_,
                            .statuses = statuses_,
                            .evidence = evidence_,
                            .links = links_,
                            .head = std::nullopt,
                            .uncommitted = false,
                            .baseline = std::nullopt,
                            .today = {}};
    return evidence_cell(input, activity);
  }
  // Sorts after every addition, so links_ follows the order of SourceLink itself however a test
  // adds them.
  void link(const char* activity, const char* path, std::size_t line) {
    scan::SourceLink added;
    added.activity = activity;
    added.path = path;
    added.line = line;
    links_.push_back(added);
    std::sort(links_.begin(), links_.end());
  }

  ValidatedSet set_ = analysis::testing::validated(analysis::testing::empty_set());
  Statuses statuses_;
  evidence::Evidence evidence_;
  std::vector<scan::SourceLink> links_;
};

TEST_F(EvidenceCell, RecordedTestsWinOverLinksAndManualFields) {
  evidence::ActivityEvidence record;
  record.id = "VA-1";
  record.tests = {"t.py::a|b", "t.py::line\r\nbreak\nhere"};
  record.commit = std::string("0123456789abcdef0123");
  evidence_.activity_evidence["VA-1"] = record;
  link("VA-1", "t.py", 3);
  model::VerificationActivity activity = named("VA-1");
  activity.expected_result = "ignored";
  // Each line break character in a test name becomes one space, so \r\n leaves two, unlike in
  // cell(), which collapses them. Bars are escaped, <br> separates the tests, and the commit is
  // cut to twelve characters.
  EXPECT_EQ(cell_of(activity), "`t.py::a\\|b`<br>`t.py::line  break here` at `0123456789ab`");

  record.commit = std::string("abc");
  record.tests = {"one"};
  // The map holds a copy of the record, so each change has to be stored again before it shows.
  evidence_.activity_evidence["VA-1"] = record;
  EXPECT_EQ(cell_of(activity), "`one` at `abc`");
  record.commit.reset();
  evidence_.activity_evidence["VA-1"] = record;
  EXPECT_EQ(cell_of(activity), "`one`");
  // A record without tests still takes precedence: the cell is empty although a link and an
  // expected result are there.
  record.tests.clear();
  evidence_.activity_evidence["VA-1"] = record;
  EXPECT_EQ(cell_of(activity), "");
}

TEST_F(EvidenceCell, TheCommitIsCutAfterTwelveCharactersNotBytes) {
  evidence::ActivityEvidence record;
  record.id = "VA-1";
  record.tests = {"t"};
  // Six two-byte, three three-byte and two four-byte characters make eleven, so the cut falls
  // after the x. Cutting at twelve bytes would leave only the first six.
  record.commit =
      std::string("\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u20ac\u20ac\u20ac\U0001f600\U0001f600xyz");
  evidence_.activity_evidence["VA-1"] = record;
  EXPECT_EQ(cell_of(named("VA-1")),
            "`t` at `\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u20ac\u20ac\u20ac\U0001f600\U0001f600x`");
}

TEST_F(EvidenceCell, LinkedButNotRunListsEveryLinkOfTheActivity) {
  // VA-0 and VA-2 sort directly before and after VA-1, so a range of links that is off by one at
  // either end would show. The path a.py comes first although it was added later.
  link("VA-0", "a.py", 1);
  link("VA-1", "tests/b.py", 12);
  link("VA-1", "tests/a.py", 40);
  link("VA-2", "c.py", 2);
  EXPECT_EQ(cell_of(named("VA-1")), "not run: `tests/a.py:40`, `tests/b.py:12`");
}

TEST_F(EvidenceCell, ManualFieldsInOrder) {
  model::VerificationActivity activity = named("VA-9");
  EXPECT_EQ(cell_of(activity), "");
  activity.executed_at = util::Date{2026, 2, 3};
  activity.evidence = {"LOG | 12", " photo\n4 "};
  activity.expected_result = "reads   full";
  // The parts appear in a fixed order, each evidence entry in its own code span with white space
  // collapsed and bars escaped. Absent parts leave no separator behind, as the last check shows.
  EXPECT_EQ(cell_of(activity), "2026-02-03, `LOG \\| 12`, `photo 4`, expected: reads full");
  activity.executed_at.reset();
  activity.evidence.clear();
  EXPECT_EQ(cell_of(activity), "expected: reads full");
}

}  // namespace
}  // namespace vell::report
