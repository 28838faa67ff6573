// lint_cycle_bench [VELL] [REQUIREMENTS]: `vell --json lint` and `vell lint` on a generated
// repository whose requirements (default 10,000) form one parent cycle, so that every one of
// them gets a finding carrying the whole member list and the output grows with the square of
// the set. Each run's standard output goes to a pipe this program drains and counts, as a
// reader of the output would; its peak resident memory and CPU time come from wait4. The
// yardstick, in the same run: the bare load of the same repository (`vell rehash --all
// --dry-run`). Printed: wall, CPU and peak memory of each, the peak against the output's size
// and against the bare load's peak.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "repo_generator.hpp"

extern char** environ;

namespace {

struct Run {
  double wall_seconds = 0;
  double cpu_seconds = 0;
  long max_rss_kb = 0;
  std::size_t output_bytes = 0;
};

// Runs argv with standard output into a pipe read here to its end, standard error discarded;
// exits the benchmark when the program cannot start or ends with a code outside `accepted`.
Run run_draining(const std::vector<std::string>& argv, std::vector<int> accepted) {
  int fds[2];
  if (::pipe(fds) != 0) std::exit(1);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int started = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (started != 0) {
    std::fprintf(stderr, "cannot start %s\n", argv[0].c_str());
    std::exit(1);
  }
  Run run;
  std::vector<char> buffer(std::size_t{1} << 20);
  for (;;) {
    const ssize_t got = ::read(fds[0], buffer.data(), buffer.size());
    if (got <= 0) break;
    run.output_bytes += static_cast<std::size_t>(got);
  }
  ::close(fds[0]);
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  run.wall_seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) ||
      std::find(accepted.begin(), accepted.end(), WEXITSTATUS(status)) == accepted.end()) {
    std::fprintf(stderr, "%s failed\n", argv.back().c_str());
    std::exit(1);
  }
  auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
  };
  run.cpu_seconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  run.max_rss_kb = usage.ru_maxrss;
  return run;
}

// The best wall and CPU time of `rounds` runs, the largest peak and the output's size.
Run best_of(int rounds, const std::vector<std::string>& argv, const std::vector<int>& accepted) {
  Run best{1e300, 1e300, 0, 0};
  for (int r = 0; r < rounds; ++r) {
    const Run run = run_draining(argv, accepted);
    best.wall_seconds = std::min(best.wall_seconds, run.wall_seconds);
    best.cpu_seconds = std::min(best.cpu_seconds, run.cpu_seconds);
    best.max_rss_kb = std::max(best.max_rss_kb, run.max_rss_kb);
    best.output_bytes = run.output_bytes;
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string vell = argc > 1 ? argv[1] : VELL_BINARY;
  vell::bench::RepoShape shape =
      vell::bench::RepoShape::scaled(argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 10000);
  shape.cycle = true;
  const vell::bench::ScratchDir root("vell-lint-cycle-bench-");
  const auto summary = vell::bench::generate_repository(root.path(), shape);
  const std::string repo = root.path().string();
  const int rounds = 3;

  const Run load =
      best_of(rounds, {vell, "--repo-root", repo, "rehash", "--all", "--dry-run"}, {0});
  const Run json = best_of(rounds, {vell, "--repo-root", repo, "--json", "lint"}, {1});
  const Run text = best_of(rounds, {vell, "--repo-root", repo, "lint"}, {1});

  std::printf("%zu requirements in one cycle (%zu files, %.1f MB)\n", shape.requirements,
              summary.files, static_cast<double>(summary.bytes) / 1e6);
  auto line = [&](const char* name, const Run& run, bool against_load) {
    const double output_mb = static_cast<double>(run.output_bytes) / 1e6;
    const double peak_mb = static_cast<double>(run.max_rss_kb) * 1024 / 1e6;
    std::printf("  %-18s wall %8.3f s  cpu %8.3f s  peak %8.1f MB  output %9.1f MB", name,
                run.wall_seconds, run.cpu_seconds, peak_mb, output_mb);
    if (against_load && run.output_bytes > 0) {
      std::printf("  peak/output %5.2f  peak/load %5.2f  wall/load %6.1f\n", peak_mb / output_mb,
                  static_cast<double>(run.max_rss_kb) / static_cast<double>(load.max_rss_kb),
                  run.wall_seconds / load.wall_seconds);
    } else {
      std::printf("\n");
    }
  };
  line("bare load (rehash)", load, false);
  line("vell --json lint", json, true);
  line("vell lint", text, true);
  return 0;
}
