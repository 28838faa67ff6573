// whole_repo_bench [REQUIREMENTS]: the commands that read a whole repository, timed as a user
// sees them (wall-clock time of the vell binary, best of three), on a generated repository
// (REQUIREMENTS requirements, default 10,000, with needs and stakeholders scaled along), side
// by side with the floor (one thread opening, reading and closing the same files in this
// process) and Python's tomllib. Also: `vell --version` against `git --version`, and
// `vell rehash --all` rewriting every item file against the bare load, on the temporary
// directory's disk and on /dev/shm, and against the least any durable atomic rewrite of those
// files must do (one thread). The binary is $VELL_BIN, else build/vell next to this program's
// folder.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "repo_generator.hpp"
#include "util/directory_walk.hpp"
#include "util/read_file.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Run {
  double seconds = 1e300;
  long max_rss_kb = 0;
  long min_faults = 0;  // page faults of the run with the fewest: start-up's mapping cost
};

// Runs the command with its output discarded; the best wall time of `rounds` runs, the
// largest resident size and the fewest page faults.
Run run(const std::vector<std::string>& argv, int rounds, const char* cpus = nullptr) {
  std::vector<std::string> full;
  if (cpus != nullptr) full = {"/usr/bin/taskset", "-c", cpus};
  full.insert(full.end(), argv.begin(), argv.end());
  std::vector<char*> args;
  for (std::string& arg : full) args.push_back(arg.data());
  args.push_back(nullptr);
  Run best;
  for (int r = 0; r < rounds; ++r) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) std::exit(1);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    best.seconds = std::min(best.seconds, seconds);
    best.max_rss_kb = std::max(best.max_rss_kb, usage.ru_maxrss);
    const long faults = usage.ru_minflt + usage.ru_majflt;
    best.min_faults = r == 0 ? faults : std::min(best.min_faults, faults);
  }
  return best;
}

// The floor: every item file opened, read whole and closed on this one thread.
double floor_seconds(const fs::path& root, int rounds) {
  std::vector<fs::path> files;
  for (const char* kind : {"requirements", "needs", "stakeholders"}) {
    (void)vell::util::walk_directory(root / ".vell" / kind, [&](const vell::util::WalkEntry& e) {
      if (e.type == vell::util::EntryType::File) files.push_back(e.path);
      return vell::util::WalkStep::Continue;
    });
  }
  double best = 1e300;
  for (int r = 0; r < rounds; ++r) {
    const auto start = std::chrono::steady_clock::now();
    std::size_t bytes = 0;
    for (const fs::path& file : files) bytes += vell::util::read_file(file)->size();
    best = std::min(
        best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (bytes == 0) std::exit(1);
  }
  return best;
}

constexpr const char* kTomllib = R"(import os, sys, tomllib
def work():
    root = os.path.join(sys.argv[1], ".vell")
    for folder in ("requirements", "needs", "stakeholders"):
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, folder)):
            for name in filenames:
                if name.endswith(".toml"):
                    with open(os.path.join(dirpath, name), "rb") as f:
                        tomllib.load(f)
)";

// The least a durable, atomic rewrite of every item file below `root` does, on one thread:
// each file read and its new bytes (a line longer) written to a new temporary beside it, one
// syncfs, each temporary renamed over its file, each folder synced. Whatever the rewriting
// program, the file system's cost of these steps stays.
double durable_replace_seconds(const fs::path& root) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(root / ".vell")) {
    if (entry.path().extension() == ".toml" && entry.path().filename() != "config.toml")
      files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  ::sync();
  const auto start = std::chrono::steady_clock::now();
  std::vector<fs::path> temporaries;
  temporaries.reserve(files.size());
  for (const fs::path& file : files) {
    std::string text = *vell::util::read_file(file);
    text += '\n';
    fs::path temporary = file.parent_path() / ("." + file.filename().string() + ".tmp");
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
      std::exit(1);
    ::close(fd);
    temporaries.push_back(std::move(temporary));
  }
  const int root_fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root_fd < 0 || ::syncfs(root_fd) != 0) std::exit(1);
  ::close(root_fd);
  std::vector<fs::path> folders;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (::rename(temporaries[i].c_str(), files[i].c_str()) != 0) std::exit(1);
    if (folders.empty() || folders.back() != files[i].parent_path())
      folders.push_back(files[i].parent_path());
  }
  for (const fs::path& folder : folders) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) std::exit(1);
    ::close(fd);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Rewrite {
  double vell = 1e300;     // `vell rehash --all`
  double minimal = 1e300;  // durable_replace_seconds on the same files afterwards
};

// `vell rehash --all` rewriting every file of a fresh repository of `shape` below `parent`
// (stored hashes struck out), and then the minimal durable rewrite of the same files; the best
// wall time of three of each.
Rewrite rehash_seconds(const fs::path& parent, const vell::bench::RepoShape& shape,
                       const std::string& vell) {
  Rewrite best;
  for (int r = 0; r < 3; ++r) {
    const fs::path copy = parent / ("rehash-" + std::to_string(r));
    vell::bench::generate_repository(copy, shape);
    for (const auto& entry : fs::recursive_directory_iterator(copy / ".vell")) {
      if (entry.path().extension() != ".toml" || entry.path().filename() == "config.toml") continue;
      std::string text = *vell::util::read_file(entry.path());
      const auto at = text.find("content_hash = \"");
      if (at != std::string::npos) text.replace(at + 16, 1, "0");
      FILE* out = std::fopen(entry.path().c_str(), "wb");
      std::fwrite(text.data(), 1, text.size(), out);
      std::fclose(out);
    }
    ::sync();  // the generator's own writes are not the rehash's to flush
    const Run once = run({vell, "--repo-root", copy.string(), "rehash", "--all"}, 1);
    best.vell = std::min(best.vell, once.seconds);
    best.minimal = std::min(best.minimal, durable_replace_seconds(copy));
    fs::remove_all(copy);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t requirements = argc > 1 ? std::stoul(argv[1]) : 10000;
  const char* bin = std::getenv("VELL_BIN");
  const std::string vell =
      bin != nullptr ? bin : (fs::canonical("/proc/self/exe").parent_path().parent_path() / "vell");
  vell::bench::RepoShape shape;
  shape.requirements = requirements;
  shape.needs = requirements / 10;
  shape.stakeholders = std::max<std::size_t>(1, requirements / 200);
  const vell::bench::ScratchDir scratch("vell-whole-bench-");
  const fs::path root = scratch.path() / "repo";
  const auto summary = vell::bench::generate_repository(root, shape);
  const std::size_t items = shape.requirements + shape.needs + shape.stakeholders;
  std::printf("repository: %zu items, %zu files, %.1f MB\n", items, summary.files,
              static_cast<double>(summary.bytes) / 1e6);

  const double floor = floor_seconds(root, 3);
  const Run load = run({vell, "--repo-root", root.string(), "rehash", "--all", "--dry-run"}, 3);
  const Run load2 =
      run({vell, "--repo-root", root.string(), "rehash", "--all", "--dry-run"}, 3, "0,1");
  const Run lint = run({vell, "--repo-root", root.string(), "lint"}, 3);
  const double tomllib = vell::bench::python_seconds(std::string(kTomllib), {root.string()}, 1);
  std::printf("floor (1 thread open/read/close): %.3f s\n", floor);
  std::printf("bare load (rehash --all --dry-run): %.3f s = %.2fx floor; %.0f bytes RSS per item\n",
              load.seconds, load.seconds / floor,
              static_cast<double>(load.max_rss_kb) * 1024.0 / static_cast<double>(items));
  std::printf("bare load on 2 cores: %.3f s = %.2fx floor\n", load2.seconds, load2.seconds / floor);
  std::printf("lint: %.3f s = %.2fx floor\n", lint.seconds, lint.seconds / floor);
  std::printf("tomllib (CPU): %.3f s\n", tomllib);

  // Start-up is a few milliseconds, so many rounds: the best of them is the one the other
  // users of a busy machine disturbed least.
  const Run version = run({vell, "--version"}, 50);
  const Run git = run({"/usr/bin/git", "--version"}, 50);
  std::printf("vell --version %.1f ms (%ld page faults), git --version %.1f ms (%ld): %.2fx\n",
              version.seconds * 1e3, version.min_faults, git.seconds * 1e3, git.min_faults,
              version.seconds / git.seconds);
  const fs::path one = scratch.path() / "one";
  vell::bench::generate_repository(
      one, vell::bench::RepoShape{.requirements = 1, .needs = 0, .stakeholders = 0});
  const Run small = run({vell, "--repo-root", one.string(), "rehash", "--all", "--dry-run"}, 50);
  std::printf("one-requirement load %.1f ms (%ld page faults): %.2fx git --version\n",
              small.seconds * 1e3, small.min_faults, small.seconds / git.seconds);

  const Rewrite rehash = rehash_seconds(scratch.path(), shape, vell);
  std::printf("rehash --all rewriting every file: %.3f s = %.2fx the bare load\n", rehash.vell,
              rehash.vell / load.seconds);
  std::printf("  minimal durable rewrite of the same files (1 thread): %.3f s = %.2fx the bare "
              "load; rehash --all is %.2fx it\n",
              rehash.minimal, rehash.minimal / load.seconds, rehash.vell / rehash.minimal);
  // The same on a memory file system: the rewrite's own cost, without the disk's cost of
  // freeing each replaced file's blocks (a synchronous discard on some virtual disks).
  const vell::bench::ScratchDir memory("vell-whole-bench-", "/dev/shm");
  if (!memory.path().empty()) {
    const Rewrite in_memory = rehash_seconds(memory.path(), shape, vell);
    std::printf("rehash --all on /dev/shm: %.3f s = %.2fx the bare load\n", in_memory.vell,
                in_memory.vell / load.seconds);
    std::printf("  minimal durable rewrite on /dev/shm (1 thread): %.3f s = %.2fx the bare load; "
                "rehash --all is %.2fx it\n",
                in_memory.minimal, in_memory.minimal / load.seconds,
                in_memory.vell / in_memory.minimal);
  }
  return 0;
}
