#include "child_usage.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>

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
  for (std::size_t start = 0; start < files.size(); start += kBatch) {
    std::vector<std::string> argv{"/usr/bin/cat"};
    for (std::size_t i = start; i < std::min(files.size(), start + kBatch); ++i) {
      argv.push_back(files[i].string());
    }
    const Usage batch = run_measured(argv);
    total.cpu_seconds += batch.cpu_seconds;
    total.max_rss_kb = std::max(total.max_rss_kb, batch.max_rss_kb);
  }
  return total;
}

int measure_sizes(int argc, char** argv, const std::string& default_vell,
                  const std::function<void(const std::string&, std::size_t, int)>& measure) {
  const std::string vell = argc > 1 ? argv[1] : default_vell;
  std::vector<std::size_t> sizes;
  for (int i = 2; i < argc; ++i) sizes.push_back(std::strtoul(argv[i], nullptr, 10));
  if (sizes.empty()) sizes = {10000, 100000};
  for (const std::size_t size : sizes) measure(vell, size, size > 20000 ? 2 : 5);
  return 0;
}

}  // namespace vell::bench
