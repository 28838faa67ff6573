#pragma once
// Writes synthetic repositories for benchmarks: a configuration and requirement, need and
// stakeholder files with realistic fields, trace links and activities. The same shape and
// seed always give the same bytes.

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace vell::bench {

struct RepoShape {
  std::size_t requirements = 10000;
  std::size_t needs = 1000;
  std::size_t stakeholders = 50;
  std::uint64_t seed = 0x5eed;
  /// Every requirement's `trace.parents` names the next one and the last names the first: one
  /// traceability cycle through the whole set, so lint reports each member with the full list.
  bool cycle = false;

  /// The proportions the command benchmarks use: a need per ten requirements, a stakeholder
  /// per two hundred.
  static RepoShape scaled(std::size_t requirements) {
    return {requirements, requirements / 10, requirements / 200};
  }
  /// Every item the shape writes.
  std::size_t items() const { return requirements + needs + stakeholders; }
};

/// What was written.
struct RepoSummary {
  std::size_t files = 0;
  std::size_t bytes = 0;
};

/// Writes `<root>/.vell/...` for `shape`; `root` must exist. Requirements are spread over the
/// category folders SYS, SW and HW; every SW and HW requirement has a SYS parent, unless the
/// shape asks for the one cycle.
RepoSummary generate_repository(const std::filesystem::path& root, const RepoShape& shape);

}  // namespace vell::bench

namespace vell::bench {

/// Keeps the placeholder hash the generator stores on one requirement in fifty (a stale-hash
/// warning each) and drops it elsewhere; gives one in two hundred an unknown priority (an
/// error each).
void add_lint_findings(const std::filesystem::path& root);

/// Writes a C++ test tree under `<root>/tests` for a repository that `generate_repository`
/// wrote, and a JUnit results file `<root>/results.xml` for it. Most activities get one linked
/// test, one in ten a second one, one in twenty none (they stay manual); one in fifty of the
/// linked tests fails and one in thirty is missing from the results. The repository's files
/// are only read.
RepoSummary generate_test_tree(const std::filesystem::path& root, std::uint64_t seed = 0x5eed);

}  // namespace vell::bench
