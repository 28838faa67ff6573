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

class Document : public ::testing::Test {
 protected:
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
  if (std::getenv("VELL_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << render();
  EXPECT_EQ(render(), read(golden));
}

TEST_F(Document, MetadataRows) {
  EXPECT_EQ(extra_rows(), "");

  auto& project = set_.config.project;
  project.classification = "";
  project.mission_phase = "B | C";
  project.organization = config::ProjectOrganization{};
  project.organization->cognizant_authority = "never";
  head_ = "abc123";
  EXPECT_EQ(
      extra_rows(),
      "| **Classification** |  |\n| **Mission phase** | B \\| C |\n| **Commit** | `abc123` |\n");

  project.classification.reset();
  project.mission_phase.reset();
  project.organization->center = "center";
  head_ = "0123456789abcdef0123456789abcdef01234567";
  uncommitted_ = true;
  baseline_ = ReportBaseline{.tag = "vell/1.0", .changed_files = 0, .date = std::nullopt};
  EXPECT_EQ(extra_rows(),
            "| **Organization** | center |\n"
            "| **Commit** | `0123456789ab` plus uncommitted changes to requirements |\n"
            "| **Baseline** | `vell/1.0`, no requirement changes since |\n");

  project.organization->responsible_engineer = "engineer";
  head_.reset();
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
  set_.config.categories["Z"] = category("z", 255);
  auto requirement = [](const char* id, const char* category) {
    model::Requirement out = analysis::testing::requirement(id);
    out.category = category;
    return out;
  };
  analysis::testing::add(
      set_, {requirement("R-1", "A"), requirement("R-2", "B"), requirement("R-3", "none"),
             requirement("R-0", "Z"), requirement("R-10", "B")});
  EXPECT_EQ(ordered_ids(set_), analysis::testing::ids({"R-10", "R-2", "R-1", "R-0", "R-3"}));
}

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
