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
};

/// What was written.
struct RepoSummary {
  std::size_t files = 0;
  std::size_t bytes = 0;
};

/// Writes `<root>/.vell/...` for `shape`; `root` must exist. Requirements are spread over the
/// category folders SYS, SW and HW; every SW and HW requirement has a SYS parent.
RepoSummary generate_repository(const std::filesystem::path& root, const RepoShape& shape);

/// The generator gives every requirement a placeholder hash, which would make every one of
/// them stale. Keeps it on one requirement in fifty (a lint warning each) and drops it
/// elsewhere; gives one in two hundred an unknown priority (a lint error each).
void add_realistic_findings(const std::filesystem::path& root);

}  // namespace vell::bench
