// whole_repo_bench [REQUIREMENTS] [--rounds N] [--cpus LIST] [--table-only]: the commands that
// read a whole repository, timed as a user sees them, on a generated repository (REQUIREMENTS
// requirements, default 10,000, with needs and stakeholders scaled along) committed to git.
//
// The table: the floor (one thread opening, reading and closing every file under .vell, a child
// process like the others), the bare load (`rehash --all --dry-run`), lint, and every other
// command that reads the whole set (coverage, context, impact, report, the exports, search,
// trace, graph, verify with a results file holding no test case, scan), each in text and, where
// the command has one, JSON. Each runs as a child whose standard output and error are drained
// through pipes and counted; the commands are interleaved across rounds so the machine's load
// hits all alike. For each: median wall time, median CPU time (user and system from wait4), peak
// resident memory (ru_maxrss), and the ratios the targets are set in: the load and lint against
// the floor's wall and CPU time, the other commands against lint's wall time, every peak against
// the bare load's; a `*` marks each figure above its target. `--cpus LIST` runs the table a
// second time with every child, the floor included, held to those CPUs (as `taskset -c LIST`).
//
// Also: `vell --version` against `git --version`, and `vell rehash --all` rewriting every item
// file against the bare load, on the temporary directory's disk and on /dev/shm, and against
// the least any durable atomic rewrite of those files must do (one thread); `--table-only`
// leaves these out. The binary is $VELL_BIN, else build/vell next to this program's folder.

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench_support.hpp"
#include "child_usage.hpp"
#include "repo_generator.hpp"
#include "util/process.hpp"
#include "util/read_file.hpp"
#include "whole_set_commands.hpp"

namespace {

namespace fs = std::filesystem;
using vell::bench::CommandKind;

struct Run {
  double seconds = 1e300;
  long max_rss_kb = 0;
  long min_faults = 0;  // page faults of the run with the fewest: start-up's mapping cost
};

// Runs the command with its output drained; the best wall time of `rounds` runs, the largest
// resident size and the fewest page faults.
Run run(const std::vector<std::string>& argv, int rounds) {
  Run best;
  for (int r = 0; r < rounds; ++r) {
    const vell::bench::DrainedRun once = vell::bench::run_drained(argv);
    best.seconds = std::min(best.seconds, once.usage.wall_seconds);
    best.max_rss_kb = std::max(best.max_rss_kb, once.usage.max_rss_kb);
    best.min_faults = r == 0 ? once.page_faults : std::min(best.min_faults, once.page_faults);
  }
  return best;
}

// The floor, run as a child of this benchmark (`--floor ROOT`): every file below ROOT/.vell
// opened, read whole and closed on one thread, names starting with a dot left out, as the
// simplest reader of the same files would; prints the bytes read.
long read_tree(const char* dir, char* buffer, std::size_t size) {
  DIR* folder = ::opendir(dir);
  if (folder == nullptr) return 0;
  long total = 0;
  char path[4096];
  while (const dirent* entry = ::readdir(folder)) {
    if (entry->d_name[0] == '.') continue;
    std::snprintf(path, sizeof path, "%s/%s", dir, entry->d_name);
    if (entry->d_type == DT_DIR) {
      total += read_tree(path, buffer, size);
      continue;
    }
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, size)) > 0) total += got;
    ::close(fd);
  }
  ::closedir(folder);
  return total;
}

int floor_main(const char* root) {
  std::vector<char> buffer(1 << 20);
  const long bytes = read_tree((fs::path(root) / ".vell").c_str(), buffer.data(), buffer.size());
  std::printf("%ld\n", bytes);
  return bytes > 0 ? 0 : 1;
}

// Makes the generated repository a git repository with one commit, with git's environment
// fixed (no user or system configuration, fixed names and dates), so `impact HEAD` has a base.
void commit_repository(const fs::path& root, const fs::path& home) {
  fs::create_directories(home);
  const std::vector<std::string> environment = {"-i",
                                                "PATH=/usr/bin:/bin",
                                                "HOME=" + home.string(),
                                                "GIT_CONFIG_NOSYSTEM=1",
                                                "GIT_AUTHOR_NAME=Bench",
                                                "GIT_AUTHOR_EMAIL=bench@example.com",
                                                "GIT_AUTHOR_DATE=1700000000 +0000",
                                                "GIT_COMMITTER_NAME=Bench",
                                                "GIT_COMMITTER_EMAIL=bench@example.com",
                                                "GIT_COMMITTER_DATE=1700000000 +0000",
                                                "git"};
  const std::vector<std::vector<std::string>> steps = {
      {"init", "-q", "-b", "main"}, {"add", "-A"}, {"commit", "-q", "-m", "generated"}};
  for (const auto& step : steps) {
    std::vector<std::string> args = environment;
    args.insert(args.end(), step.begin(), step.end());
    const auto ran = vell::util::run_process("env", args, root);
    if (!ran || !ran->success()) {
      std::fprintf(stderr, "git %s failed: %s\n", step.front().c_str(),
                   ran ? ran->err.c_str() : ran.error().message.c_str());
      std::exit(1);
    }
  }
}

// The targets the figures are held to.
constexpr double kLoadWallToFloor = 1.2;
constexpr double kLoadCpuToFloor = 3.0;
constexpr double kOtherWallToLint = 1.5;
constexpr double kPeakToLoad = 2.0;
constexpr double kLoadKbPerItem = 1.3;  // at 100,000 requirements
constexpr std::size_t kKbPerItemAt = 100000;

struct Row {
  std::string name;
  std::optional<CommandKind> kind;  // none for the floor
  std::vector<std::string> argv;
  std::vector<double> wall;
  std::vector<double> cpu;
  long max_rss_kb = 0;
  std::size_t out_bytes = 0;
  int exit_code = 0;
  int signal = 0;
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Every row once per round, in the same order each round.
void measure(std::vector<Row>& rows, int rounds, const std::vector<int>& cpus) {
  vell::bench::DrainOptions options;
  options.cpus = cpus;
  // One untimed run of the floor and the load: the page cache and the binaries' pages warm.
  for (std::size_t i = 0; i < std::min<std::size_t>(2, rows.size()); ++i)
    vell::bench::run_drained(rows[i].argv, options);
  for (int r = 0; r < rounds; ++r) {
    for (Row& row : rows) {
      const vell::bench::DrainedRun once = vell::bench::run_drained(row.argv, options);
      row.wall.push_back(once.usage.wall_seconds);
      row.cpu.push_back(once.usage.cpu_seconds);
      row.max_rss_kb = std::max(row.max_rss_kb, once.usage.max_rss_kb);
      row.out_bytes = once.out_bytes;
      if (once.signal != 0 || once.exit_code > row.exit_code) {
        row.exit_code = once.exit_code;
        row.signal = once.signal;
      }
    }
  }
}

// A ratio cell: the ratio, a `*` when above its target.
std::string cell(double ratio, double target) {
  char text[32];
  std::snprintf(text, sizeof text, "%8.2fx%c", ratio, ratio > target ? '*' : ' ');
  return text;
}
const std::string kNoCell = "        - ";

struct Summary {
  double floor_wall = 0;
  double load_wall = 0;
  double lint_wall = 0;
  long load_rss_kb = 0;
};

// Prints the table; rows[0] is the floor, rows[1] the bare load, and lint is among the rest.
Summary print_table(const std::vector<Row>& rows, std::size_t requirements, std::size_t items,
                    int rounds, const std::string& cpus) {
  Summary summary;
  double floor_cpu = 0;
  for (const Row& row : rows) {
    if (!row.kind) {
      summary.floor_wall = median(row.wall);
      floor_cpu = median(row.cpu);
    } else if (*row.kind == CommandKind::Load && summary.load_rss_kb == 0) {
      summary.load_wall = median(row.wall);
      summary.load_rss_kb = row.max_rss_kb;
    } else if (*row.kind == CommandKind::Lint && summary.lint_wall == 0) {
      summary.lint_wall = median(row.wall);
    }
  }
  std::printf(
      "\nwhole-set commands on %zu items, %s; median of %d interleaved rounds, output "
      "drained through pipes\n",
      items, cpus.empty() ? "all CPUs" : ("children held to CPUs " + cpus).c_str(), rounds);
  std::printf("%-30s %9s %9s %8s %10s %10s %10s %10s %11s %4s\n", "command", "wall ms", "cpu ms",
              "peak MiB", "wall/floor", "cpu/floor", "wall/lint", "peak/load", "out bytes", "rc");
  int over = 0;
  int failed = 0;
  for (const Row& row : rows) {
    const double wall = median(row.wall);
    const double cpu = median(row.cpu);
    std::string to_floor = kNoCell;
    std::string cpu_to_floor = kNoCell;
    std::string to_lint = kNoCell;
    std::string peak = kNoCell;
    if (row.kind) {
      const double peak_ratio =
          static_cast<double>(row.max_rss_kb) / static_cast<double>(summary.load_rss_kb);
      peak = cell(peak_ratio, kPeakToLoad);
      over += peak_ratio > kPeakToLoad;
      if (*row.kind == CommandKind::Other) {
        to_lint = cell(wall / summary.lint_wall, kOtherWallToLint);
        over += wall / summary.lint_wall > kOtherWallToLint;
      } else {
        to_floor = cell(wall / summary.floor_wall, kLoadWallToFloor);
        cpu_to_floor = cell(cpu / floor_cpu, kLoadCpuToFloor);
        over +=
            (wall / summary.floor_wall > kLoadWallToFloor) + (cpu / floor_cpu > kLoadCpuToFloor);
      }
    }
    char rc[16];
    if (row.signal != 0) {
      std::snprintf(rc, sizeof rc, "s%d!", row.signal);
    } else {
      std::snprintf(rc, sizeof rc, "%d%s", row.exit_code, row.exit_code > 1 ? "!" : "");
    }
    failed += row.signal != 0 || row.exit_code > 1;
    std::printf("%-30s %9.1f %9.1f %8.1f %s %s %s %s %11zu %4s\n", row.name.c_str(), wall * 1e3,
                cpu * 1e3, static_cast<double>(row.max_rss_kb) / 1024.0, to_floor.c_str(),
                cpu_to_floor.c_str(), to_lint.c_str(), peak.c_str(), row.out_bytes, rc);
  }
  const double kb_per_item = static_cast<double>(summary.load_rss_kb) / static_cast<double>(items);
  const bool kb_over = requirements >= kKbPerItemAt && kb_per_item > kLoadKbPerItem;
  over += kb_over;
  std::printf(
      "bare load peak: %.2f KB per item%s (%.0f bytes; target %.1f KB at %zu "
      "requirements)\n",
      kb_per_item, kb_over ? "*" : "", kb_per_item * 1024.0, kLoadKbPerItem, kKbPerItemAt);
  std::printf(
      "targets: load and lint at most %.1fx the floor's wall and %.0fx its CPU time; "
      "other commands at most %.1fx lint's wall; no peak above %.0fx the bare load's. "
      "%d figure%s above target (*)\n",
      kLoadWallToFloor, kLoadCpuToFloor, kOtherWallToLint, kPeakToLoad, over, over == 1 ? "" : "s");
  if (failed > 0)
    std::printf("%d command%s failed (rc marked !): their figures measure the failure\n", failed,
                failed == 1 ? "" : "s");
  std::fflush(stdout);
  return summary;
}

// The table's rows: the floor, then every whole-set command.
std::vector<Row> table_rows(const std::string& vell, const fs::path& root,
                            const vell::bench::CommandInputs& inputs) {
  std::vector<Row> rows;
  auto add = [&rows](std::string name, std::optional<CommandKind> kind,
                     std::vector<std::string> argv) {
    Row& row = rows.emplace_back();
    row.name = std::move(name);
    row.kind = kind;
    row.argv = std::move(argv);
  };
  add("floor (1 thread)", std::nullopt,
      {fs::canonical("/proc/self/exe").string(), "--floor", root.string()});
  for (const auto& command : vell::bench::whole_set_commands(inputs, false))
    add(command.name, command.kind, command.argv(vell, root));
  return rows;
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

int usage() {
  std::fprintf(stderr,
               "usage: whole_repo_bench [REQUIREMENTS] [--rounds N] [--cpus LIST] [--table-only]\n"
               "       whole_repo_bench --floor ROOT\n");
  return 2;
}

int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "--floor") return floor_main(argv[2]);
  std::size_t requirements = 10000;
  int rounds = 0;
  std::vector<int> cpus;
  std::string cpu_text;
  bool table_only = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--table-only") {
      table_only = true;
    } else if (arg == "--rounds" && i + 1 < argc) {
      rounds = std::atoi(argv[++i]);
      if (rounds <= 0) return usage();
    } else if (arg == "--cpus" && i + 1 < argc) {
      cpu_text = argv[++i];
      const auto parsed = vell::bench::parse_cpu_list(cpu_text);
      if (!parsed) return usage();
      cpus = *parsed;
    } else if (!arg.empty() && arg.front() != '-') {
      requirements = std::strtoul(argv[i], nullptr, 10);
      if (requirements == 0) return usage();
    } else {
      return usage();
    }
  }
  if (rounds == 0) rounds = requirements > 20000 ? 3 : 5;
  const char* bin = std::getenv("VELL_BIN");
  const std::string vell =
      bin != nullptr ? bin : (fs::canonical("/proc/self/exe").parent_path().parent_path() / "vell");
  vell::bench::RepoShape shape;
  shape.requirements = requirements;
  shape.needs = requirements / 10;
  shape.stakeholders = std::max<std::size_t>(1, requirements / 200);
  const vell::bench::ScratchDir scratch("vell-whole-bench-");
  const fs::path root = scratch.path() / "repo";
  const auto made = std::chrono::steady_clock::now();
  const auto summary = vell::bench::generate_repository(root, shape);
  commit_repository(root, scratch.path() / "home");
  const std::size_t items = shape.requirements + shape.needs + shape.stakeholders;
  std::printf("repository: %zu items, %zu files, %.1f MB, one git commit (made in %.1f s); %s\n",
              items, summary.files, static_cast<double>(summary.bytes) / 1e6,
              std::chrono::duration<double>(std::chrono::steady_clock::now() - made).count(),
              vell.c_str());
  std::fflush(stdout);

  vell::bench::CommandInputs inputs;
  inputs.empty_results = scratch.path() / "empty-results.xml";
  scratch.write("empty-results.xml", vell::bench::kEmptyResults);
  std::vector<Row> rows = table_rows(vell, root, inputs);
  measure(rows, rounds, {});
  const Summary all = print_table(rows, requirements, items, rounds, "");
  // The same rows held to the CPUs asked for; without them, the floor and the bare load alone
  // on two CPUs, as before.
  std::vector<Row> held = table_rows(vell, root, inputs);
  if (cpus.empty()) {
    cpu_text = "0,1";
    cpus = {0, 1};
    held.resize(2);
  }
  measure(held, rounds, cpus);
  if (held.size() > 2) print_table(held, requirements, items, rounds, cpu_text);
  const double held_load = median(held[1].wall);

  std::printf("\nfloor (1 thread open/read/close): %.3f s\n", all.floor_wall);
  std::printf("bare load (rehash --all --dry-run): %.3f s = %.2fx floor; %.0f bytes RSS per item\n",
              all.load_wall, all.load_wall / all.floor_wall,
              static_cast<double>(all.load_rss_kb) * 1024.0 / static_cast<double>(items));
  std::printf("bare load on CPUs %s: %.3f s = %.2fx floor (%.2fx the floor on the same CPUs)\n",
              cpu_text.c_str(), held_load, held_load / all.floor_wall,
              held_load / median(held[0].wall));
  std::printf("lint: %.3f s = %.2fx floor\n", all.lint_wall, all.lint_wall / all.floor_wall);
  if (table_only) return 0;
  const double tomllib = vell::bench::python_seconds(std::string(kTomllib), {root.string()}, 1);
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
              rehash.vell / all.load_wall);
  std::printf("  minimal durable rewrite of the same files (1 thread): %.3f s = %.2fx the bare "
              "load; rehash --all is %.2fx it\n",
              rehash.minimal, rehash.minimal / all.load_wall, rehash.vell / rehash.minimal);
  // The same on a memory file system: the rewrite's own cost, without the disk's cost of
  // freeing each replaced file's blocks (a synchronous discard on some virtual disks).
  const vell::bench::ScratchDir memory("vell-whole-bench-", "/dev/shm");
  if (!memory.path().empty()) {
    const Rewrite in_memory = rehash_seconds(memory.path(), shape, vell);
    std::printf("rehash --all on /dev/shm: %.3f s = %.2fx the bare load\n", in_memory.vell,
                in_memory.vell / all.load_wall);
    std::printf("  minimal durable rewrite on /dev/shm (1 thread): %.3f s = %.2fx the bare load; "
                "rehash --all is %.2fx it\n",
                in_memory.minimal, in_memory.minimal / all.load_wall,
                in_memory.vell / in_memory.minimal);
  }
  return 0;
}
