// Annotations checked against the activities: unknown activities, annotations without a test
// and hand-written statuses of linked activities, in link order and then activity order.

#include "core/validation/link_diagnostics.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/validation/validate.hpp"
#include "memory_set.hpp"
#include "unit/core/repository/repo_test_support.hpp"

namespace vell::validation {
namespace {

model::VerificationActivity with_status(std::string id, std::optional<std::string> status) {
  model::VerificationActivity activity;
  activity.id = std::move(id);
  activity.status = std::move(status);
  return activity;
}

scan::SourceLink link(std::string activity, std::string path, std::size_t line, bool tested) {
  scan::SourceLink link;
  link.activity = std::move(activity);
  link.path = std::move(path);
  link.line = line;
  if (tested) {
    link.test_name = "test_it";
    link.test_line = line + 1;
    link.source_hash = "0123456789abcdef";
  }
  return link;
}

std::vector<std::string> described(const std::vector<model::Diagnostic>& diagnostics) {
  std::vector<std::string> lines;
  for (const auto& d : diagnostics) {
    lines.push_back(repository::testing::describe(d, "/no-root-to-replace"));
  }
  return lines;
}

Validation activities_set() {
  model::Requirement first = testing::linked("R1", "ROOT");
  first.verification.activities = {with_status("VA-1", "passed"), with_status("VA-2", std::nullopt),
                                   with_status("VA-3", ""), with_status("VA-4", std::nullopt),
                                   with_status("VA-5", "passed")};
  model::Requirement second = testing::linked("R2", "ROOT");
  // Later definitions of VA-1 and VA-4; only R1's count here.
  second.verification.activities = {with_status("VA-1", std::nullopt), with_status("VA-4", "done")};
  return validate(testing::memory_set({first, second})).value();
}

TEST(LinkDiagnostics, NoLinksNoFindings) {
  EXPECT_TRUE(link_diagnostics(activities_set().set, {}).empty());
}

TEST(LinkDiagnostics, LinkFindingsInLinkOrderThenStatusesInActivityOrder) {
  const Validation validated = activities_set();
  const std::vector<scan::SourceLink> links = {
      link("VA-9", "src/a.rs", 3, false),  // unknown and untested: only the unknown activity
      link("VA-3", "src/c.go", 7, false),  // untested, yet it links VA-3 with its empty status
      link("VA-2", "src/a.rs", 10, true),  // no status
      link("VA-1", "src/b.py", 5, true),
      link("VA-1", "src/b.py", 9, true),  // a second link adds no second status finding
      link("VA-4", "src/d.rs", 2, true),  // R1's VA-4 has no status; R2's is not looked at
  };
  EXPECT_EQ(described(link_diagnostics(validated.set, links)),
            (std::vector<std::string>{
                "VL028 error | nowhere/src/a.rs:3:1 | - | - | `verifies` names unknown "
                "verification activity `VA-9`",
                "VL030 error | nowhere/src/c.go:7:1 | - | - | `verifies(\"VA-3\")` is not "
                "followed by a test declaration vell recognises, so no test result can be "
                "matched to it",
                "VL029 warning | nowhere/requirements/R1.toml | R1 | verification.activities | "
                "activity `VA-1` is linked to tests, so its status comes from `vell verify`; "
                "remove the hand-written `status`",
                "VL029 warning | nowhere/requirements/R1.toml | R1 | verification.activities | "
                "activity `VA-3` is linked to tests, so its status comes from `vell verify`; "
                "remove the hand-written `status`",
            }));
}

}  // namespace
}  // namespace vell::validation
