#include "bench_support.hpp"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string_view>
#include <system_error>

#include "util/process.hpp"

namespace vell::bench {

double process_cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

namespace {

// Follows every script: calls its `work()` once per round and prints the best round.
constexpr std::string_view kBestRound = R"(
import time as _time
_best = None
for _ in range(_rounds):
    _start = _time.process_time()
    work()
    _took = _time.process_time() - _start
    _best = _took if _best is None else min(_best, _took)
print(_best)
)";

}  // namespace

double python_seconds(const std::string& script, const std::vector<std::string>& args, int rounds) {
  const std::string timed =
      script + "\n_rounds = " + std::to_string(rounds) + "\n" + std::string(kBestRound);
  std::vector<std::string> argv{"-c", timed};
  argv.insert(argv.end(), args.begin(), args.end());
  // No shell between us and the interpreter, so no path needs quoting.
  auto ran = util::run_process("/usr/bin/python3", argv, {});
  if (!ran || !ran->success()) return -1;
  return std::strtod(ran->out.c_str(), nullptr);
}

}  // namespace vell::bench
