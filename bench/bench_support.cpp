/*
 * Measures CPU time in three ways: for the calling process through its CPU clock, for a child
 * through wait4, and for a Python script through timing code added to its end. The child path ends
 * the benchmark on failure, while the Python path returns -1 and leaves the decision to its
 * caller.
 */
#include "bench_support.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <string_view>
#include <system_error>

#include "util/process.hpp"

extern char** environ;

namespace vell::bench {

// Covers the threads of this process but not its children, whose time comes from wait4 instead.
double process_cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

ChildUsage run_measured(const std::vector<std::string>& argv, std::vector<int> accepted) {
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  // posix_spawn finds the end of the argument list by this null pointer. The other entries point
  // into argv's strings, which must stay unchanged until the spawn returns.
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int started = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) {
    std::cerr << "cannot start " << argv[0] << "\n";
    std::exit(1);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  // The exit code is defined only after a normal exit, so that is tested first; a child killed by
  // a signal fails whatever `accepted` holds.
  if (!WIFEXITED(status) ||
      std::find(accepted.begin(), accepted.end(), WEXITSTATUS(status)) == accepted.end()) {
    std::cerr << argv[0] << " " << (argv.size() > 1 ? argv[1] : "") << " failed\n";
    std::exit(1);
  }
  auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
  };
  return {seconds(usage.ru_utime) + seconds(usage.ru_stime), usage.ru_maxrss};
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
  // The rounds are set after the script's own code, so work() already exists and a _rounds set by
  // the script is replaced.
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
