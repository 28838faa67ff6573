// lint_bench: `vell lint` over generated repositories of 10,000 and 100,000 requirements
// (needs and stakeholders scaled with them, about 2% of the requirements given findings),
// side by side with the bare load of the same repository (`vell rehash --all --dry-run`),
// `cat` of the same files, and Python's tomllib parsing the texts already in memory.
// Every program runs as a child process; its CPU time (user and system) and peak resident
// memory come from wait4, best of several rounds.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "bench_support.hpp"
#include "child_usage.hpp"
#include "core/repository/collect_toml_files.hpp"
#include "repo_generator.hpp"
#include "util/process.hpp"
#include "util/read_file.hpp"

namespace {

namespace fs = std::filesystem;
using vell::bench::best_of;
using vell::bench::cat_files;
using vell::bench::run_measured;
using vell::bench::Usage;

std::vector<fs::path> item_files(const fs::path& root) {
  std::vector<fs::path> files;
  for (const char* folder : {"requirements", "needs", "stakeholders"}) {
    auto found = vell::repository::collect_toml_files(root / ".vell" / folder);
    if (!found) std::exit(1);
    files.insert(files.end(), found->begin(), found->end());
  }
  return files;
}

// "N errors, M warnings" as `vell lint --json` reports them.
std::string finding_counts(const std::string& vell, const fs::path& root) {
  auto ran = vell::util::run_process(vell, {"--repo-root", root.string(), "--json", "lint"}, {});
  if (!ran) return "lint did not start";
  auto number = [&](std::string_view key) {
    const std::size_t at = ran->out.find(key);
    if (at == std::string::npos) return std::string("?");
    return std::to_string(std::strtoul(ran->out.c_str() + at + key.size(), nullptr, 10));
  };
  return number("\"errors\": ") + " errors, " + number("\"warnings\": ") + " warnings";
}

// Only the parsing: every text is read first, then each round parses all of them.
constexpr std::string_view kTomllibParse = R"(import os, sys, tomllib
texts = []
for folder in ("requirements", "needs", "stakeholders"):
    for dirpath, dirnames, filenames in os.walk(os.path.join(sys.argv[1], ".vell", folder)):
        for name in filenames:
            if name.endswith(".toml"):
                with open(os.path.join(dirpath, name), "rb") as f:
                    texts.append(f.read().decode("utf-8"))
def work():
    for text in texts:
        tomllib.loads(text)
)";

void measure(const std::string& vell, std::size_t requirements, int rounds) {
  const auto shape = vell::bench::RepoShape::scaled(requirements);
  const std::size_t items = shape.items();
  const vell::bench::ScratchDir root("vell-lint-bench-");
  const auto summary = vell::bench::generate_repository(root.path(), shape);
  vell::bench::add_lint_findings(root.path());
  const std::vector<fs::path> files = item_files(root.path());

  const std::vector<std::string> lint{vell, "--repo-root", root.path().string(), "lint"};
  const std::vector<std::string> load{vell,     "--repo-root", root.path().string(),
                                      "rehash", "--all",       "--dry-run"};
  run_measured(lint, {0, 1});  // warms the page cache for every side
  const Usage lint_usage = best_of(rounds, [&] { return run_measured(lint, {0, 1}); });
  const Usage load_usage = best_of(rounds, [&] { return run_measured(load); });
  const Usage cat_usage = best_of(rounds, [&] { return cat_files(files); });
  const double tomllib =
      vell::bench::python_seconds(std::string(kTomllibParse), {root.path().string()}, rounds);

  std::printf("%zu items (%zu files, %.1f MB), lint findings: %s\n", items, summary.files,
              static_cast<double>(summary.bytes) / 1e6, finding_counts(vell, root.path()).c_str());
  std::printf("  vell lint          %8.3f s  %6.1f us/item  %7ld KB peak\n", lint_usage.cpu_seconds,
              lint_usage.cpu_seconds * 1e6 / static_cast<double>(items), lint_usage.max_rss_kb);
  std::printf("  bare load (rehash) %8.3f s  %6.1f us/item  %7ld KB peak   lint/load %.2f\n",
              load_usage.cpu_seconds, load_usage.cpu_seconds * 1e6 / static_cast<double>(items),
              load_usage.max_rss_kb, lint_usage.cpu_seconds / load_usage.cpu_seconds);
  std::printf("  cat                %8.3f s\n", cat_usage.cpu_seconds);
  if (tomllib > 0) {
    std::printf("  tomllib.loads      %8.3f s                                tomllib/lint %.1f\n",
                tomllib, tomllib / lint_usage.cpu_seconds);
  } else {
    std::printf("  tomllib: could not run /usr/bin/python3\n");
  }
  std::fflush(stdout);
}

}  // namespace

// Arguments: the vell binary (default: the one built with this benchmark), then the
// requirement counts to measure (default 10,000 and 100,000).
int main(int argc, char** argv) {
  return vell::bench::measure_sizes(argc, argv, VELL_BINARY, measure);
}
