#pragma once
// What the benchmarks share: how they generate their inputs, how they measure time, where
// they put scratch files, and how they time the Python side of a comparison.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/scratch_dir.hpp"

namespace vell::bench {

/// A deterministic generator, so every run measures the same inputs: one seed always gives
/// the same numbers.
class Lcg {
 public:
  explicit Lcg(std::uint64_t seed = 0x5eed) : state_(seed) {}
  std::uint32_t next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(state_ >> 33);
  }
  /// A number below `n`, or 0 when `n` is 0.
  std::size_t below(std::size_t n) { return n == 0 ? 0 : next() % n; }

 private:
  std::uint64_t state_;
};

/// This process's CPU time (user and system) in seconds: the machine may be busy with other
/// work, and both sides of a comparison are measured the same way.
double process_cpu_seconds();

/// Scratch directories are the tests' own.
using test_support::ScratchDir;

/// CPU time (user and system) and peak resident memory of one child process, or of the
/// best of several runs.
struct ChildUsage {
  double cpu_seconds = 0;
  long max_rss_kb = 0;
};

/// Runs argv (argv[0] a path) with standard output and error sent to /dev/null and measures it
/// with wait4; exits the benchmark when the program cannot start or ends with a code outside
/// `accepted`.
ChildUsage run_measured(const std::vector<std::string>& argv, std::vector<int> accepted = {0});

/// The best CPU time and the peak memory of that kind of run over `rounds` runs.
template <class Run>
ChildUsage best_of(int rounds, Run&& run) {
  ChildUsage best{1e300, 0};
  for (int r = 0; r < rounds; ++r) {
    const ChildUsage usage = run();
    best.cpu_seconds = usage.cpu_seconds < best.cpu_seconds ? usage.cpu_seconds : best.cpu_seconds;
    best.max_rss_kb = usage.max_rss_kb > best.max_rss_kb ? usage.max_rss_kb : best.max_rss_kb;
  }
  return best;
}

/// Runs `script` with Debian's /usr/bin/python3 (`args` become sys.argv[1:]), then calls the
/// `work()` it defines `rounds` times and returns the best round in seconds, or -1 when the
/// interpreter fails. Rounds are timed with `time.process_time()`, so neither interpreter
/// start-up nor the script's own preparation is counted.
double python_seconds(const std::string& script, const std::vector<std::string>& args, int rounds);

}  // namespace vell::bench
