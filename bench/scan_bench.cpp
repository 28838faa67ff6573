// scan_bench: writes a source tree of 100,000 files (about 300 MB, a few thousand `verifies`
// annotations in eight languages) plus 50,000 files under ignored node_modules/ and target/
// directories, then scans it with vell's source scan and searches it with `rg -n verifies`,
// with ripgrep's own threads and with -j1. Times are wall-clock, best of several rounds, with
// the CPU time of each side shown too, since the machine may be busy with other work.
//
// `scan_bench --tree DIR` times the tree at DIR, writing it there first when DIR does not exist
// yet, so that runs before and after a change compare on one tree.
// `scan_bench --scan-only DIR` scans an existing tree once, for tracing the directories the
// walk opens, e.g.
//   strace -f -e trace=openat ./build/bench/scan_bench --scan-only DIR 2>&1 | grep -c node_modules

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "core/scan/scan.hpp"
#include "util/process.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kSourceFiles = 100000;
constexpr int kIgnoredFiles = 50000;
constexpr int kFilesPerDir = 50;
constexpr int kRounds = 3;
// One file in this many carries an annotation.
constexpr int kAnnotatedEvery = 30;

struct Language {
  const char* extension;
  const char* annotation;  // {} is the activity
  const char* test;        // {} is a number
  const char* filler;      // one line of ordinary code
};

const Language kLanguages[] = {
    {"rs", "    // vell: verifies VA-{}\n",
     "    #[test]\n    fn check_{}() {\n        assert_eq!(run(1), 2);\n    }\n",
     "    let value = compute(input, &mut state).unwrap_or_default(); // keep going\n"},
    {"py", "@vell.verifies(\"VA-{}\")\n",
     "def test_check_{}(client):\n    assert client.get(\"/\") == 200\n",
     "    result = [transform(item) for item in collection if item.is_valid()]\n"},
    {"ts", "  // vell: verifies VA-{}\n",
     "  it(\"checks {}\", () => {\n    expect(run(1)).toBe(2);\n  });\n",
     "  const value = await service.fetch({ id: request.id, retries: 3 });\n"},
    {"go", "// vell: verifies VA-{}\n",
     "func TestCheck{}(t *testing.T) {\n\tif run(1) != 2 {\n\t\tt.Fatal(\"bad\")\n\t}\n}\n",
     "\tvalue, err := client.Fetch(ctx, request.ID); if err != nil { return err }\n"},
    {"java", "    // vell: verifies VA-{}\n",
     "    @Test\n    void check{}() {\n        assertEquals(2, run(1));\n    }\n",
     "        final List<String> names = "
     "repository.findAll().stream().map(Item::name).toList();\n"},
    {"cpp", "// vell: verifies VA-{}\n", "TEST(Suite, Check{}) {\n  EXPECT_EQ(2, run(1));\n}\n",
     "  std::vector<int> values = compute(input.begin(), input.end(), state);\n"},
    {"kt", "    // vell: verifies VA-{}\n",
     "    @Test\n    fun `check {}`() {\n        assertEquals(2, run(1))\n    }\n",
     "        val names = repository.findAll().map { it.name }.filter { it.isNotEmpty() }\n"},
    {"rb", "  # vell: verifies VA-{}\n",
     "  it \"checks {}\" do\n    expect(run(1)).to eq(2)\n  end\n",
     "    values = collection.select { |item| item.valid? }.map(&:name).uniq\n"},
};

std::string fill(const char* format, int number) {
  std::string text = format;
  for (std::size_t at; (at = text.find("{}")) != std::string::npos;) {
    text.replace(at, 2, std::to_string(number));
  }
  return text;
}

// About 3 KB of code; every kAnnotatedEvery-th file also holds an annotated test.
std::string source_text(const Language& language, int number, vell::bench::Lcg& rng) {
  std::string text;
  const std::size_t lines = 30 + rng.below(20);
  for (std::size_t i = 0; i < lines; ++i) text += language.filler;
  if (number % kAnnotatedEvery == 0) {
    text += fill(language.annotation, number % 2000);
    text += fill(language.test, number);
  }
  return text;
}

void write_file(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Returns the bytes written to scanned files.
std::size_t generate(const fs::path& root) {
  vell::bench::Lcg rng;
  std::size_t bytes = 0;
  fs::create_directories(root);
  write_file(root / ".gitignore", "node_modules/\ntarget/\n");
  for (int i = 0; i < kSourceFiles; ++i) {
    const Language& language = kLanguages[static_cast<std::size_t>(i) % std::size(kLanguages)];
    const fs::path dir = root / "src" / ("m" + std::to_string(i / (kFilesPerDir * 20))) /
                         ("d" + std::to_string(i / kFilesPerDir));
    if (i % kFilesPerDir == 0) fs::create_directories(dir);
    const std::string text = source_text(language, i, rng);
    bytes += text.size();
    write_file(dir / ("f" + std::to_string(i) + "." + language.extension), text);
  }
  for (int i = 0; i < kIgnoredFiles; ++i) {
    const Language& language = kLanguages[static_cast<std::size_t>(i) % std::size(kLanguages)];
    const fs::path dir =
        root / (i % 2 == 0 ? "node_modules" : "target") / ("p" + std::to_string(i / kFilesPerDir));
    fs::create_directories(dir);
    write_file(dir / ("g" + std::to_string(i) + "." + language.extension),
               source_text(language, i, rng));
  }
  return bytes;
}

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

struct Timing {
  double wall = 1e9;
  double cpu = 1e9;
  std::size_t found = 0;
};

Timing time_vell(const fs::path& root) {
  Timing best;
  for (int round = 0; round < kRounds; ++round) {
    const double cpu_start = cpu_seconds(RUSAGE_SELF);
    const auto start = Clock::now();
    auto links = vell::scan::scan(root, vell::config::ScanConfig{});
    best.wall = std::min(best.wall, seconds_since(start));
    best.cpu = std::min(best.cpu, cpu_seconds(RUSAGE_SELF) - cpu_start);
    best.found = links ? links->size() : 0;
  }
  return best;
}

Timing time_rg(const fs::path& root, const std::vector<std::string>& args) {
  Timing best;
  for (int round = 0; round < kRounds; ++round) {
    const double cpu_start = cpu_seconds(RUSAGE_CHILDREN);
    const auto start = Clock::now();
    auto run = vell::util::run_process("rg", args, root);
    best.wall = std::min(best.wall, seconds_since(start));
    best.cpu = std::min(best.cpu, cpu_seconds(RUSAGE_CHILDREN) - cpu_start);
    if (run) {
      best.found = static_cast<std::size_t>(std::count(run->out.begin(), run->out.end(), '\n'));
    }
  }
  return best;
}

void print(const char* name, const Timing& timing) {
  std::printf("%-16s %8.0f ms wall %8.0f ms cpu  %6zu found (best of %d)\n", name,
              timing.wall * 1e3, timing.cpu * 1e3, timing.found, kRounds);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--scan-only") {
    auto links = vell::scan::scan(argv[2], vell::config::ScanConfig{});
    std::printf("%zu links\n", links ? links->size() : 0);
    return links ? 0 : 1;
  }
  const bool kept = argc == 3 && std::string(argv[1]) == "--tree";
  std::optional<vell::bench::ScratchDir> scratch;
  if (!kept) scratch.emplace("vell-scan-bench");
  const fs::path root = kept ? fs::path(argv[2]) : scratch->path();
  if (!kept || !fs::exists(root)) {
    const std::size_t bytes = generate(root);
    std::printf(
        "tree: %d source files (%.0f MB), %d more under ignored node_modules/ and "
        "target/\n",
        kSourceFiles, static_cast<double>(bytes) / 1e6, kIgnoredFiles);
  }

  // A repository git itself recognises, so that its .gitignore counts; a tree an older run
  // wrote with an empty .git folder becomes one too.
  if (auto init = vell::util::run_process("git", {"init", "-q"}, root); !init || !init->success()) {
    std::fprintf(stderr, "git init failed in %s\n", root.c_str());
    return 1;
  }
  const Timing vell = time_vell(root);
  const Timing rg = time_rg(root, {"-n", "verifies"});
  const Timing rg_j1 = time_rg(root, {"-j1", "-n", "verifies"});
  print("vell scan", vell);
  print("rg -n", rg);
  print("rg -j1 -n", rg_j1);
  std::printf("ratio vell / rg -j1: %.2f wall, %.2f cpu (target: at most 2)\n",
              vell.wall / rg_j1.wall, vell.cpu / rg_j1.cpu);
  std::printf("ratio vell / rg:     %.2f wall, %.2f cpu (target: at most 1.2)\n",
              vell.wall / rg.wall, vell.cpu / rg.cpu);
  return 0;
}
