#include <gtest/gtest.h>

#include <vector>

#include "cli/output/findings_table.hpp"
#include "core/model/diagnostic.hpp"

namespace vell::cli {
namespace {

model::Diagnostic make(std::string_view code, std::string message) {
  auto diagnostic = model::Diagnostic::make(code, std::move(message));
  EXPECT_TRUE(diagnostic);
  return std::move(diagnostic).value();
}

TEST(LintTable, WithoutFindingsPrintsTheHeaderOnly) {
  FindingCounts counts;
  EXPECT_EQ(render_lint_table({}, ".", false, std::nullopt, counts),
            std::vector<std::string>{" Location  ID  Severity  Code  Message"});
  EXPECT_EQ(counts.errors, 0u);
  EXPECT_EQ(counts.warnings, 0u);
}

TEST(LintTable, ShowsLocationsRelativeToTheRootAndDashesForMissingParts) {
  std::vector<model::Diagnostic> diagnostics;
  diagnostics.push_back(make("VL001", "bad id")
                            .at("./.vell/requirements/SYS-1.toml", 3, 7)
                            .subject(model::RequirementId("SYS-1")));
  diagnostics.push_back(make("VL021", "stale hash").file("/elsewhere/x.toml"));
  diagnostics.push_back(make("VL021", "no place"));
  FindingCounts counts;
  std::vector<std::string> lines = render_lint_table(diagnostics, ".", false, std::nullopt, counts);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       " Location                         ID     Severity  Code   Message",
                       " .vell/requirements/SYS-1.toml:3  SYS-1  error     VL001  bad id",
                       " /elsewhere/x.toml                -      warning   VL021  stale hash",
                       " -                                -      warning   VL021  no place",
                   }));
  EXPECT_EQ(counts.errors, 1u);
  EXPECT_EQ(counts.warnings, 2u);
}

}  // namespace
}  // namespace vell::cli
