// The document frame: an empty repository whole, the metadata rows, report order and the
// suspect phrases.

#include "report/document.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "unit/core/analysis/set_fixture.hpp"

namespace vell::report {
namespace {

// Binary mode keeps line breaks as they are stored. A file that cannot be opened reads as empty
// text, so a missing golden file shows up as a failed comparison.
std::string read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

config::Category category(const char* name, std::uint8_t level) {
  config::Category out;
  out.name = name;
  out.level = level;
  return out;
}

// Starts as a validated empty repository. Tests change the members directly, and each call of
// render() builds a new input from their current values, so one test can render several states in
// turn.
class Document : public ::testing::Test {
 protected:
  // The day is fixed, so the output does not depend on the clock, and extra_rows() can search for
  // that exact date.
  std::string render() const {
    const ReportInput input{.set = set_,
                            .statuses = statuses_,
                            .evidence = evidence_,
                            .links = {},
                            .head = head_,
                            .uncommitted = uncommitted_,
                            .baseline = baseline_,
                            .today = {2026, 7, 4}};
    return render_report(input);
  }
  // The metadata table's rows after Version and Date.
  std::string extra_rows() const {
    const std::string text = render();
    // 26 is the length of the searched row with its line break, so the two must change together.
    // The cut ends before the line break in front of the Summary heading, which is that of the
    // blank line; the last row therefore keeps its own, and a table without extra rows gives an
    // empty string.
    const std::size_t start = text.find("| **Date** | 2026-07-04 |\n") + 26;
    return text.substr(start, text.find("\n## Summary") - start);
  }

  ValidatedSet set_ = analysis::testing::validated(analysis::testing::empty_set());
  Statuses statuses_;
  evidence::Evidence evidence_;
  std::optional<std::string> head_;
  bool uncommitted_ = false;
  std::optional<ReportBaseline> baseline_;
};

TEST_F(Document, EmptyRepositoryHasEveryFixedSectionAndEndsWithTheLastHeader) {
  set_.config.categories["SYS"] = category("System", 1);
  const std::filesystem::path golden =
      std::filesystem::path(VELL_TEST_DATA) / "golden/report/empty.md";
  // Setting the variable to any value, even an empty one, rewrites the golden file first. The
  // temporary stream is closed at the end of this statement, so the read below sees the complete
  // text, and the comparison is then against what was just written.
  if (std::getenv("VELL_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << render();
  EXPECT_EQ(render(), read(golden));
}

// The steps build on each other: a value set in one stays in force until it is reset, so their
// order matters.
TEST_F(Document, MetadataRows) {
  EXPECT_EQ(extra_rows(), "");

  auto& project = set_.config.project;
  // An empty classification is still present and gives a row with an empty cell. Only the reset
  // further down removes the row.
  project.classification = "";
  project.mission_phase = "B | C";
  project.organization = config::ProjectOrganization{};
  // An organization with nothing but this field gives no Organization row.
  project.organization->cognizant_authority = "never";
  head_ = "abc123";
  EXPECT_EQ(
      extra_rows(),
      "| **Classification** |  |\n| **Mission phase** | B \\| C |\n| **Commit** | `abc123` |\n");

  project.classification.reset();
  project.mission_phase.reset();
  project.organization->center = "center";
  // Forty characters are cut to the first twelve, while the shorter abc123 above is shown whole.
  head_ = "0123456789abcdef0123456789abcdef01234567";
  uncommitted_ = true;
  baseline_ = ReportBaseline{.tag = "vell/1.0", .changed_files = 0, .date = std::nullopt};
  EXPECT_EQ(extra_rows(),
            "| **Organization** | center |\n"
            "| **Commit** | `0123456789ab` plus uncommitted changes to requirements |\n"
            "| **Baseline** | `vell/1.0`, no requirement changes since |\n");

  // The center is still set, so this shows that the engineer takes precedence over it. The program
  // set later takes precedence over both.
  project.organization->responsible_engineer = "engineer";
  // uncommitted_ stays true, but without a head the whole Commit row goes, and the note about
  // uncommitted changes with it.
  head_.reset();
  // The count selects the wording: 0 gives "no requirement changes", 1 the singular and 3 the
  // plural. The date in brackets appears only when there is one.
  baseline_ = ReportBaseline{.tag = "vell/2", .changed_files = 1, .date = util::Date{2026, 1, 2}};
  EXPECT_EQ(extra_rows(),
            "| **Organization** | engineer |\n"
            "| **Baseline** | `vell/2` (2026-01-02), 1 requirement file changed since |\n");

  project.organization->program = "program";
  baseline_->changed_files = 3;
  EXPECT_EQ(extra_rows(),
            "| **Organization** | program |\n"
            "| **Baseline** | `vell/2` (2026-01-02), 3 requirement files changed since |\n");
}

TEST_F(Document, ReportOrderPutsUnconfiguredCategoriesLast) {
  set_.config.categories["B"] = category("b", 1);
  set_.config.categories["A"] = category("a", 2);
  // 255 is the largest level a std::uint8_t can hold, and also the one category_level reports for
  // an unknown key. R-0 in this category must still come before R-3, whose category is not
  // configured.
  set_.config.categories["Z"] = category("z", 255);
  auto requirement = [](const char* id, const char* category) {
    model::Requirement out = analysis::testing::requirement(id);
    out.category = category;
    return out;
  };
  analysis::testing::add(
      set_, {requirement("R-1", "A"), requirement("R-2", "B"), requirement("R-3", "none"),
             requirement("R-0", "Z"), requirement("R-10", "B")});
  // Level 1 comes first, then 2, then 255, then the unconfigured category. Within B, R-10 precedes
  // R-2 although it was added later, which is text order and not number order.
  EXPECT_EQ(ordered_ids(set_), analysis::testing::ids({"R-10", "R-2", "R-1", "R-0", "R-3"}));
}

// A set larger than several parts: requirements of configured and unconfigured categories
// interleaved by id, titles with bars, odd spaces and non-ASCII text, activities with and
// without evidence, and statuses that put some in "Needs attention".
TEST_F(Document, PartsMadeOnSeveralThreadsMakeTheOneThreadDocument) {
  set_.config.categories["SYS"] = category("System", 1);
  set_.config.categories["SUB"] = category("Sub | system", 2);
  // No requirement gets this category, so the report has to print its line for an empty one.
  set_.config.categories["EMPTY"] = category("Nothing here", 3);
  const char* categories[] = {"SUB", "SYS", "UNKNOWN"};
  using Kind = analysis::ActivityState::Kind;
  for (int n = 0; n < 1500; ++n) {
    const std::string id = "R-" + std::to_string(n);
    model::Requirement requirement = analysis::testing::requirement(id.c_str());
    requirement.category = categories[n % 3];
    requirement.title = "Title " + std::to_string(n) + (n % 7 == 0 ? " a | b\u00a0\u00e9\t x" : "");
    requirement.statement = "The system shall\r\n do " + std::to_string(n) + ".";
    if (n > 0) requirement.trace.parents = analysis::testing::ids({"R-0"});
    analysis::RequirementVerification verification;
    // Every fourth requirement keeps a default verification without activities. Of the others, n =
    // 5 fails, n = 6 is suspect and n = 7 passes, and the closure status follows from that single
    // activity.
    if (n % 4 != 0) {
      model::VerificationActivity activity;
      activity.id = "VA-" + id;
      activity.name = "check | " + id;
      requirement.verification.activities = {activity};
      const Kind kind = n % 5 == 0 ? Kind::kFailed : n % 5 == 1 ? Kind::kSuspect : Kind::kPassed;
      verification.activities.emplace_back(activity.id, analysis::ActivityState{kind, {}});
      verification.status = kind == Kind::kFailed    ? analysis::ClosureStatus::kFailed
                            : kind == Kind::kSuspect ? analysis::ClosureStatus::kSuspect
                                                     : analysis::ClosureStatus::kVerified;
      if (kind == Kind::kSuspect) {
        verification.suspect_reasons.push_back(
            {analysis::SuspectReason::Kind::kRequirementChanged, {activity.id}});
      }
    }
    // The id is read here, so this has to come before the requirement is moved into the set.
    statuses_.emplace(requirement.id, std::move(verification));
    analysis::testing::add(set_, {std::move(requirement)});
  }
  const ReportInput input{.set = set_,
                          .statuses = statuses_,
                          .evidence = evidence_,
                          .links = {},
                          .head = std::nullopt,
                          .uncommitted = false,
                          .baseline = std::nullopt,
                          .today = {2026, 7, 4}};
  const std::string alone = render_report(input, 1);
  // These two checks make sure that the set really reaches both sections; otherwise the comparison
  // below could pass without covering them.
  EXPECT_NE(alone.find("## Needs attention"), std::string::npos);
  EXPECT_NE(alone.find("_No requirements in this category._"), std::string::npos);
  std::vector<std::string> parts;
  render_report(
      input,
      [&](std::string_view part) {
        parts.emplace_back(part);
        return true;
      },
      4);
  EXPECT_GT(parts.size(), 1u);
  std::string joined;
  for (const std::string& part : parts) {
    // Each part ends a line, so that what shows it on a terminal never splits a character.
    EXPECT_EQ(part.back(), '\n');
    joined += part;
  }
  EXPECT_EQ(joined, alone);

  // The report comes in several parts, as checked above, so a count of one shows that nothing is
  // handed over after the receiver returns false.
  std::size_t taken = 0;
  render_report(
      input,
      [&](std::string_view) {
        ++taken;
        return false;
      },
      4);
  EXPECT_EQ(taken, 1u);
}

// The kind decides what the ids stand for: activities in the first two, upstream items in the
// last. An empty list leaves the prefix with its trailing space.
TEST(SuspectText, EachReason) {
  using Kind = analysis::SuspectReason::Kind;
  EXPECT_EQ(suspect_text({Kind::kRequirementChanged, {"VA-1", "VA-2"}}),
            "changed since `VA-1`, `VA-2` passed");
  EXPECT_EQ(suspect_text({Kind::kTestsUnchanged, {"VA-1"}}),
            "`VA-1` passed again with unchanged tests after it changed");
  EXPECT_EQ(suspect_text({Kind::kUpstreamChanged, {"NEED-0001"}}), "upstream changed: `NEED-0001`");
  EXPECT_EQ(suspect_text({Kind::kUpstreamChanged, {}}), "upstream changed: ");
}

}  // namespace
}  // namespace vell::report
