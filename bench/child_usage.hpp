#pragma once
// Measuring other programs: each runs as a child process, and its CPU time (user and system)
// and peak resident memory come from wait4, so vell and the reference tools are measured alike.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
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

/// How a child whose output went into pipes ended, what it used and what it wrote.
struct DrainedRun {
  Usage usage;
  long page_faults = 0;  // minor and major: start-up's mapping cost shows here
  int exit_code = 0;     // meaningful when signal is 0
  int signal = 0;        // the terminating signal, or 0 for a normal exit
  std::size_t out_bytes = 0;
  std::size_t err_bytes = 0;
  std::string out_sha256;  // 64 hexadecimal digits when hashing was asked for, else empty
  std::string err_sha256;
};

struct DrainOptions {
  /// The CPUs the child is held to (as `taskset -c` would), all when empty. The child inherits
  /// the set at its start, so every thread it makes stays on them.
  std::vector<int> cpus;
  /// Hash both outputs as they arrive (with util's SHA-256), for comparing two programs.
  bool hash = false;
};

/// Runs argv with standard input from /dev/null and standard output and error each into a
/// pipe that this process reads to the end and counts, as the other side of a shell pipeline
/// would: writing into /dev/null costs a program nothing, a pipe does. Wall time runs from the
/// start to the end of the wait. Exits the benchmark when the program cannot start; any exit
/// status is returned for the caller to judge.
DrainedRun run_drained(const std::vector<std::string>& argv, const DrainOptions& options = {});

/// A CPU list as `taskset -c` takes it ("0,1", "0-3,6"); nothing when it is malformed.
std::optional<std::vector<int>> parse_cpu_list(std::string_view text);

}  // namespace vell::bench
