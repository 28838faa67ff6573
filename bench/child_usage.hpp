#pragma once
// Measuring other programs: each runs as a child process, and its CPU time (user and system)
// and peak resident memory come from wait4, so vell and the reference tools are measured alike.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vell::bench {

struct Usage {
  double cpu_seconds = 0;
  long max_rss_kb = 0;
  double wall_seconds = 0;  // from start to the end of the wait, as a user waits
};

/// Runs argv with standard output and error sent to /dev/null; exits the benchmark when the
/// program cannot start or ends with a code outside `accepted`.
Usage run_measured(const std::vector<std::string>& argv, const std::vector<int>& accepted = {0});

/// The best CPU time, the best wall time and the peak memory of that kind of run over
/// `rounds` runs.
template <class Run>
Usage best_of(int rounds, Run&& run) {
  Usage best{1e300, 0, 1e300};
  for (int r = 0; r < rounds; ++r) {
    const Usage usage = run();
    if (usage.cpu_seconds < best.cpu_seconds) best.cpu_seconds = usage.cpu_seconds;
    if (usage.max_rss_kb > best.max_rss_kb) best.max_rss_kb = usage.max_rss_kb;
    if (usage.wall_seconds < best.wall_seconds) best.wall_seconds = usage.wall_seconds;
  }
  return best;
}

/// `cat` of every file, in batches that stay far below the argument size limit.
Usage cat_files(const std::vector<std::filesystem::path>& files);

/// The command line of the benchmarks that run vell on generated repositories: the vell binary
/// (default `default_vell`), then the requirement counts (default 10,000 and 100,000); calls
/// `measure(vell, count, rounds)` for each, with fewer rounds for the large sets.
int measure_sizes(int argc, char** argv, const std::string& default_vell,
                  const std::function<void(const std::string&, std::size_t, int)>& measure);

}  // namespace vell::bench
