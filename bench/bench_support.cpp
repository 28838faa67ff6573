#include "bench_support.hpp"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <system_error>

#include "util/process.hpp"

namespace vell::bench {

double process_cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

ScratchDir::ScratchDir(std::string_view prefix)
    : path_(std::filesystem::temp_directory_path() /
            (std::string(prefix) +
             std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()))) {
  std::filesystem::create_directories(path_);
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

double python_seconds(const std::string& script, const std::vector<std::string>& args) {
  std::vector<std::string> argv{"-c", script};
  argv.insert(argv.end(), args.begin(), args.end());
  // No shell between us and the interpreter, so no path needs quoting.
  auto ran = util::run_process("/usr/bin/python3", argv, {});
  if (!ran || !ran->success()) return -1;
  return std::strtod(ran->out.c_str(), nullptr);
}

}  // namespace vell::bench
