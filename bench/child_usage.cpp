/*
 * Runs programs as children and collects CPU time, peak memory and wall time. One path discards
 * the output and insists on an accepted exit code; the batched file reading builds on it. The
 * other path drains both outputs through pipes, can hash them and pin the child to chosen CPUs,
 * and hands back the exit code or signal. In that path the order matters: spawn, close the
 * parent's write ends, read to the end, then wait.
 */
#include "child_usage.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <iostream>

#include "util/sha256.hpp"

extern char** environ;

namespace vell::bench {

Usage run_measured(const std::vector<std::string>& argv, const std::vector<int>& accepted) {
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  // The clock starts before the spawn, so the cost of creating the process counts as wall time.
  const auto start = std::chrono::steady_clock::now();
  const int started = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) {
    std::cerr << "cannot start " << argv[0] << "\n";
    std::exit(1);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
  if (!WIFEXITED(status) ||
      std::find(accepted.begin(), accepted.end(), WEXITSTATUS(status)) == accepted.end()) {
    std::cerr << argv[0] << " " << (argv.size() > 1 ? argv[1] : "") << " failed\n";
    std::exit(1);
  }
  auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
  };
  return {seconds(usage.ru_utime) + seconds(usage.ru_stime), usage.ru_maxrss, wall.count()};
}

Usage cat_files(const std::vector<std::filesystem::path>& files) {
  constexpr std::size_t kBatch = 2000;
  Usage total;
  // With 4,500 files the batches start at 0, 2000 and 4000 and hold 2,000, 2,000 and 500 files. An
  // empty list starts no child and returns zeros.
  for (std::size_t start = 0; start < files.size(); start += kBatch) {
    std::vector<std::string> argv{"/usr/bin/cat"};
    for (std::size_t i = start; i < std::min(files.size(), start + kBatch); ++i) {
      argv.push_back(files[i].string());
    }
    const Usage batch = run_measured(argv);
    // Batches run one after another, so their CPU times add up, while the peak is that of the
    // largest single batch. Wall time is not summed and stays 0.
    total.cpu_seconds += batch.cpu_seconds;
    total.max_rss_kb = std::max(total.max_rss_kb, batch.max_rss_kb);
  }
  return total;
}

int measure_sizes(int argc, char** argv, const std::string& default_vell,
                  const std::function<void(const std::string&, std::size_t, int)>& measure) {
  const std::string vell = argc > 1 ? argv[1] : default_vell;
  std::vector<std::size_t> sizes;
  // Counts begin at the third argument because the second names the binary, so giving a count
  // means giving the binary too.
  for (int i = 2; i < argc; ++i) sizes.push_back(std::strtoul(argv[i], nullptr, 10));
  if (sizes.empty()) sizes = {10000, 100000};
  // A count of exactly 20,000 still gets five rounds; 20,001 gets two.
  for (const std::size_t size : sizes) measure(vell, size, size > 20000 ? 2 : 5);
  return 0;
}

namespace {

double seconds_of(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
}

// Starts the child with the calling thread's CPU set narrowed to `cpus` for the moment of the
// spawn: the child inherits the set from its first instruction (pinning it after the start
// would race with the threads it makes), and this thread, which drains the pipes, runs
// anywhere again right after.
int spawn_on(pid_t& pid, char* const* args, const posix_spawn_file_actions_t& actions,
             const std::vector<int>& cpus) {
  cpu_set_t saved;
  CPU_ZERO(&saved);
  if (!cpus.empty()) {
    cpu_set_t wanted;
    CPU_ZERO(&wanted);
    for (const int cpu : cpus) CPU_SET(cpu, &wanted);
    // The old set must be saved before the new one replaces it, or there would be nothing to
    // restore. Pid 0 means the calling thread.
    if (sched_getaffinity(0, sizeof saved, &saved) != 0 ||
        sched_setaffinity(0, sizeof wanted, &wanted) != 0) {
      std::cerr << "cannot hold a child to the CPUs asked for\n";
      std::exit(1);
    }
  }
  const int started = posix_spawn(&pid, args[0], &actions, nullptr, args, environ);
  // Restored before the result is looked at, so a failed spawn does not leave this thread pinned.
  if (!cpus.empty()) sched_setaffinity(0, sizeof saved, &saved);
  return started;
}

}  // namespace

DrainedRun run_drained(const std::vector<std::string>& argv, const DrainOptions& options) {
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  int out_pipe[2];
  int err_pipe[2];
  // Close-on-exec keeps the original pipe descriptors out of the new program. The copies made by
  // dup2 as 1 and 2 do not carry the flag, so only they survive.
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) {
    std::cerr << "cannot make a pipe\n";
    std::exit(1);
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  pid_t pid = 0;
  const auto start = std::chrono::steady_clock::now();
  const int started = spawn_on(pid, args.data(), actions, options.cpus);
  // The write ends are closed here as well: while this process held one open, read would never
  // report end of file and the loop below would not finish.
  posix_spawn_file_actions_destroy(&actions);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  if (started != 0) {
    std::cerr << "cannot start " << argv[0] << "\n";
    std::exit(1);
  }

  DrainedRun result;
  util::Sha256 out_hash;
  util::Sha256 err_hash;
  std::vector<char> buffer(1 << 20);
  // Both pipes are watched together. Reading one to its end first could leave the child blocked on
  // the other once that pipe is full.
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  int open_count = 2;
  while (open_count > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // poll skips negative descriptors and clears their revents. Testing for any event, not just
      // POLLIN, also catches a hang-up, whose read then returns 0 and closes that side.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t got = ::read(fds[i].fd, buffer.data(), buffer.size());
      if (got < 0 && errno == EINTR) continue;
      // Zero is end of file; a read error other than an interruption ends that stream the same
      // way.
      if (got <= 0) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
        continue;
      }
      const std::string_view bytes(buffer.data(), static_cast<std::size_t>(got));
      (i == 0 ? result.out_bytes : result.err_bytes) += bytes.size();
      if (options.hash) (i == 0 ? out_hash : err_hash).update(bytes);
    }
  }
  int status = 0;
  rusage usage{};
  // Waiting comes after draining, since a child blocked on a full pipe could not exit. An
  // interrupted wait is repeated.
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
  result.usage = {seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime), usage.ru_maxrss,
                  wall.count()};
  result.page_faults = usage.ru_minflt + usage.ru_majflt;
  // Only one of the two fields is set; after a signal exit_code keeps its default 0, so signal has
  // to be checked first.
  if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  } else {
    result.exit_code = WEXITSTATUS(status);
  }
  if (options.hash) {
    result.out_sha256 = util::to_hex(out_hash.finish());
    result.err_sha256 = util::to_hex(err_hash.finish());
  }
  return result;
}

// Expands ranges in the order written: "0-3,6" gives 0, 1, 2, 3, 6. Repeated CPUs are kept, which
// does no harm in a CPU set.
std::optional<std::vector<int>> parse_cpu_list(std::string_view text) {
  std::vector<int> cpus;
  auto number = [](std::string_view digits) -> std::optional<int> {
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole part must be digits, so "3x" and an empty part as in "0,,1" are refused. The upper
    // bound keeps each number within what a cpu_set_t can hold, which CPU_SET relies on.
    if (error != std::errc{} || end != digits.data() + digits.size() || value < 0 ||
        value >= CPU_SETSIZE)
      return std::nullopt;
    return value;
  };
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    const std::string_view part = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    const std::size_t dash = part.find('-');
    const auto first = number(part.substr(0, dash));
    // A part without a dash is a range of one: "6" runs from 6 to 6. A reversed range such as
    // "5-2" makes the whole list malformed.
    const auto last = dash == std::string_view::npos ? first : number(part.substr(dash + 1));
    if (!first || !last || *last < *first) return std::nullopt;
    for (int cpu = *first; cpu <= *last; ++cpu) cpus.push_back(cpu);
  }
  if (cpus.empty()) return std::nullopt;
  return cpus;
}

}  // namespace vell::bench
