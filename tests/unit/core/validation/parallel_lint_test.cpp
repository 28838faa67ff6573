// Checking requirements and placing findings on several threads gives exactly the findings,
// locations and order that one thread gives, including the findings that depend on the
// requirements before (a verification activity defined twice).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/validation/cycles.hpp"
#include "core/validation/lint_requirements.hpp"
#include "core/validation/need_rules.hpp"
#include "core/validation/orphans.hpp"
#include "core/validation/required_paths.hpp"
#include "core/validation/resolve_lines.hpp"
#include "validation_fixture.hpp"

namespace vell::validation {
namespace {

using testing::Repo;
using testing::Req;

// Requirement i breaks a different mix of rules depending on i, and every seventh one reuses
// the activity id of an earlier one, so several threads hold findings of each kind.
Req faulty(int i) {
  char id[16];
  std::snprintf(id, sizeof id, "REQ-%04d", i);
  Req req{.id = id};
  if (i % 3 == 0) req.values["state"] = "\"Gone\"";
  if (i % 5 == 0) req.top += "trace.parents = [\"REQ-X" + std::to_string(i) + "\"]\n";
  if (i % 4 == 0) req.top += "content_hash = \"v1:00\"\n";
  if (i % 6 == 0) req.top += "validation = { stakeholder = \"STK-" + std::to_string(i) + "\" }\n";
  if (i % 2 == 0) {
    const int activity = i % 7 == 0 ? i / 7 : i;
    req.tail += "\n[[verification.activities]]\nid = \"VA-" + std::to_string(activity) +
                "\"\nname = \"n\"\nevidence = [\"missing/" + std::to_string(i) + ".log\"]\n";
  }
  return req;
}

TEST(ParallelLint, GivesTheSingleThreadedFindingsInTheSameOrder) {
  Repo repo;
  for (int i = 0; i < 1500; ++i) repo.requirement(faulty(i));
  const repository::RequirementSet<> set = repo.load();

  std::vector<model::Diagnostic> one = lint_requirements(set, 1).value();
  resolve_lines(one, 1);
  const std::vector<std::string> expected = repo.describe_all(one);
  ASSERT_GT(expected.size(), 2000u);
  for (const std::size_t threads : {2u, 8u, 0u}) {
    std::vector<model::Diagnostic> many = lint_requirements(set, threads).value();
    resolve_lines(many, threads);
    EXPECT_EQ(repo.describe_all(many), expected) << threads << " threads";
  }
}

// A set large enough that the checks on the whole set run beside the per-requirement rules:
// every finding still comes in the order of running each check after the other.
TEST(ParallelLint, WholeSetChecksBesideTheRequirementRulesKeepTheOrder) {
  Repo repo(testing::config_text("forbid_orphans = true\nforbid_circular_traces = true\n",
                                 "[repository]\nrequired_dirs = [\"docs\"]\n"));
  for (int i = 0; i < 2100; ++i) {
    Req req = faulty(i);
    // Pairs that name each other as parents: a cycle, and orphans, every hundredth pair.
    if (i % 100 == 1) req.top += "trace.parents = [\"REQ-" + std::to_string(10000 + i) + "\"]\n";
    repo.requirement(req);
    if (i % 100 == 1) {
      char id[16];
      std::snprintf(id, sizeof id, "REQ-%04d", i);
      repo.requirement({.id = "REQ-" + std::to_string(10000 + i),
                        .values = {{"category", "\"SUB\""}},
                        .top = "trace.parents = [\"" + std::string(id) + "\"]\n"});
    }
  }
  repository::RequirementSet<> set = repo.load(placing_load_options());
  std::vector<model::Diagnostic> expected = set.diagnostics;
  for (auto part : {lint_requirements(set, 1).value(), lint_needs(set), orphan_findings(set),
                    cycle_findings(set), required_path_findings(set)}) {
    expected.insert(expected.end(), part.begin(), part.end());
  }
  resolve_lines(expected, 1);
  const std::vector<std::string> described = repo.describe_all(expected);
  ASSERT_GT(std::count_if(described.begin(), described.end(),
                          [](const std::string& line) { return line.starts_with("VL017"); }),
            40);
  EXPECT_EQ(repo.describe_all(validate(std::move(set))->diagnostics), described);
}

}  // namespace
}  // namespace vell::validation
