// git_history_bench: builds a repository of 10,000 commits with `git fast-import` (200
// requirement files, each commit changing one of them and a source file), then asks for the
// history of one requirement file with vell's history walk and with
// `git log --format=%H -- FILE` on the same repository, and prints both times and their
// ratio. Times are wall-clock, best of several rounds; the CPU time of each side is shown as
// well, since the machine may be busy with other work. Both sides must list the same commits.
// Then the whole `vell log` command (a child process: load, walk, print) against
// `git log -- FILE` as a child, on the first 5,000 commits and on all 10,000, with peak
// memory from wait4, to show how both grow with the history. Usage:
// git_history_bench [VELL] (default: the build's vell).

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "child_usage.hpp"
#include "core/git/git_context.hpp"
#include "util/process.hpp"
#include "util/utf8.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kCommits = 10000;
constexpr int kRequirementFiles = 200;
constexpr int kRounds = 5;
const char* const kTarget = ".vell/requirements/REQ-SYS-0007.toml";
const char* const kTargetId = "REQ-SYS-0007";

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double cpu_seconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  auto seconds = [](const timeval& tv) {
    return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) * 1e-6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void append_data(std::string& stream, const std::string& text) {
  stream += "data " + std::to_string(text.size()) + "\n" + text + "\n";
}

std::string requirement_path(unsigned number) {
  char name[64];
  std::snprintf(name, sizeof name, ".vell/requirements/REQ-SYS-%04u.toml", number);
  return name;
}

// A requirement file as vell writes it; the statement carries the commit's number.
std::string requirement_text(unsigned number, int revision) {
  char id[32];
  std::snprintf(id, sizeof id, "REQ-SYS-%04u", number);
  return std::string("id = \"") + id +
         "\"\ntitle = \"Item\"\ncategory = \"SYS\"\ntype = \"Functional\"\n"
         "state = \"Draft\"\npriority = \"High\"\nstatement = \"The system shall do " +
         std::to_string(revision) +
         ".\"\n\n[verification]\nmethod = \"Test\"\nlevel = \"System\"\n"
         "phase = \"Development\"\n";
}

// One linear history: every commit rewrites one requirement file (chosen by a fixed
// generator) and one of a hundred source files. The first commit also adds the project's
// configuration, so that vell itself can load the repository.
std::string fast_import_stream(const std::string& config) {
  std::string stream;
  vell::bench::Lcg rng;
  for (int i = 0; i < kCommits; ++i) {
    stream += "commit refs/heads/main\n";
    stream +=
        "committer Bench <bench@example.com> " + std::to_string(1700000000 + i * 60) + " +0000\n";
    append_data(stream, "change " + std::to_string(i) + "\n");
    if (i == 0) {
      stream += "M 100644 inline .vell/config.toml\n";
      append_data(stream, config);
      for (const char* keep : {".vell/needs/.keep", ".vell/stakeholders/.keep"}) {
        stream += std::string("M 100644 inline ") + keep + "\n";
        append_data(stream, "");
      }
      for (unsigned f = 0; f < kRequirementFiles; ++f) {
        stream += "M 100644 inline " + requirement_path(f) + "\n";
        append_data(stream, requirement_text(f, 0));
      }
    }
    const unsigned changed = rng.next() % kRequirementFiles;
    stream += "M 100644 inline " + requirement_path(changed) + "\n";
    append_data(stream, requirement_text(changed, i));
    stream += "M 100644 inline src/module" + std::to_string(rng.next() % 100) + ".cpp\n";
    append_data(stream, "// " + std::to_string(i) + "\n");
  }
  return stream;
}

// Runs git with an empty HOME so no user configuration is read; fails the bench on error.
std::string git(const fs::path& dir, const fs::path& home, std::vector<std::string> args) {
  args.insert(args.begin(), {"HOME=" + home.string(), "GIT_CONFIG_NOSYSTEM=1", "git"});
  auto run = vell::util::run_process("env", args, dir);
  if (!run || !run->success()) {
    std::fprintf(stderr, "git failed: %s\n", run ? run->err.c_str() : run.error().message.c_str());
    std::exit(1);
  }
  return run->out;
}

}  // namespace

// The `vell log` command and `git log -- FILE` as child processes on the history as it was
// at `commit`, best of kRounds.
void measure_commands(const std::string& vell, const fs::path& repo, const fs::path& home,
                      const std::string& commit, int commits) {
  git(repo, home, {"checkout", "-q", "--detach", commit});
  const auto vell_log = vell::bench::best_of(kRounds, [&] {
    return vell::bench::run_measured({vell, "--repo-root", repo.string(), "log", kTargetId});
  });
  const auto git_log = vell::bench::best_of(kRounds, [&] {
    return vell::bench::run_measured({"/usr/bin/env", "HOME=" + home.string(),
                                      "GIT_CONFIG_NOSYSTEM=1", "git", "-C", repo.string(), "log",
                                      "--", kTarget});
  });
  std::printf(
      "%5d commits: vell log %7.1f ms wall, %7.1f ms cpu, %6ld KB peak; "
      "git log -- FILE %7.1f ms wall, %7.1f ms cpu, %6ld KB peak; "
      "ratio %.2f wall, %.2f cpu\n",
      commits, vell_log.wall_seconds * 1e3, vell_log.cpu_seconds * 1e3, vell_log.max_rss_kb,
      git_log.wall_seconds * 1e3, git_log.cpu_seconds * 1e3, git_log.max_rss_kb,
      vell_log.wall_seconds / git_log.wall_seconds, vell_log.cpu_seconds / git_log.cpu_seconds);
}

int main(int argc, char** argv) {
  const std::string vell = argc > 1 ? argv[1] : VELL_BINARY;
  const vell::bench::ScratchDir scratch("vell-git-bench-");
  const fs::path& base = scratch.path();
  const fs::path home = base / "home";
  const fs::path repo = base / "repo";
  fs::create_directories(home);
  fs::create_directories(repo);

  const auto build_start = Clock::now();
  git(repo, home, {"init", "-q", "-b", "main"});
  const fs::path stream_file = base / "stream";
  std::ifstream config_file(VELL_CONFIG, std::ios::binary);
  const std::string config((std::istreambuf_iterator<char>(config_file)),
                           std::istreambuf_iterator<char>());
  std::ofstream(stream_file, std::ios::binary) << fast_import_stream(config);
  // fast-import reads its stream from standard input, which the runner leaves empty.
  {
    std::vector<std::string> args = {"HOME=" + home.string(),
                                     "GIT_CONFIG_NOSYSTEM=1",
                                     "sh",
                                     "-c",
                                     "git fast-import --quiet < \"$0\"",
                                     stream_file.string()};
    auto run = vell::util::run_process("env", args, repo);
    if (!run || !run->success()) {
      std::fprintf(stderr, "fast-import failed\n");
      return 1;
    }
  }
  git(repo, home, {"reset", "-q", "--hard", "main"});
  std::printf("repository: %d commits, built in %.2f s\n", kCommits, seconds_since(build_start));

  // The commands first: a child started later would inherit this process's peak memory,
  // which the walks below raise, in its own.
  std::printf("\nthe whole command, best of %d:\n", kRounds);
  const std::string tip(vell::util::trim_whitespace(git(repo, home, {"rev-parse", "main"})));
  measure_commands(vell, repo, home, tip + "~" + std::to_string(kCommits / 2), kCommits / 2);
  measure_commands(vell, repo, home, tip, kCommits);
  std::printf("\nin process (the library's object cache warm after the first round):\n");

  auto context = vell::git::GitContext::open(repo);
  if (!context) {
    std::fprintf(stderr, "%s\n", context.error().message().c_str());
    return 1;
  }

  double best_vell = 1e9, best_git = 1e9, cpu_vell = 1e9, cpu_git = 1e9;
  std::vector<std::string> vell_ids, git_ids;
  for (int round = 0; round < kRounds; ++round) {
    double cpu_start = cpu_seconds(RUSAGE_SELF);
    auto start = Clock::now();
    auto history = context->requirement_history(repo / kTarget);
    best_vell = std::min(best_vell, seconds_since(start));
    cpu_vell = std::min(cpu_vell, cpu_seconds(RUSAGE_SELF) - cpu_start);
    if (!history) {
      std::fprintf(stderr, "%s\n", history.error().message().c_str());
      return 1;
    }
    vell_ids.clear();
    for (const auto& commit : history->commits) vell_ids.push_back(commit.hash.str());

    cpu_start = cpu_seconds(RUSAGE_CHILDREN);
    start = Clock::now();
    const std::string out = git(repo, home, {"log", "--format=%H", "--", kTarget});
    best_git = std::min(best_git, seconds_since(start));
    cpu_git = std::min(cpu_git, cpu_seconds(RUSAGE_CHILDREN) - cpu_start);
    const auto lines = vell::util::split_lines(out);
    git_ids.assign(lines.begin(), lines.end());
  }

  std::printf("history of %s: %zu commits (git log: %zu, %s)\n", kTarget, vell_ids.size(),
              git_ids.size(), vell_ids == git_ids ? "same commits" : "DIFFERENT commits");
  std::printf("vell history walk: %8.1f ms wall, %8.1f ms cpu (best of %d)\n", best_vell * 1e3,
              cpu_vell * 1e3, kRounds);
  std::printf("git log -- FILE:   %8.1f ms wall, %8.1f ms cpu (best of %d)\n", best_git * 1e3,
              cpu_git * 1e3, kRounds);
  std::printf("ratio vell / git:  %8.2f wall, %8.2f cpu (target: within 2)\n", best_vell / best_git,
              cpu_vell / cpu_git);

  return vell_ids == git_ids ? 0 : 1;
}
