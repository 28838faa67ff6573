// coverage_bench: `vell --json coverage` over generated repositories of 10,000 and 100,000
// requirements with a C++ test tree and the evidence `vell verify` records from a results
// file, one requirement in a hundred reworded since (so suspect), side by side with `vell
// lint` on the same repository and `cat` of every file coverage reads. Every program runs as
// a child process, measured by CPU time and peak memory, best of several rounds.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "child_usage.hpp"
#include "core/repository/collect_toml_files.hpp"
#include "repo_generator.hpp"
#include "util/read_file.hpp"

namespace {

namespace fs = std::filesystem;
using vell::bench::best_of;
using vell::bench::run_measured;
using vell::bench::Usage;

std::vector<fs::path> files_under(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  return files;
}

// Rewords one requirement in a hundred after its evidence was recorded.
std::size_t reword_some(const fs::path& root) {
  auto files = vell::repository::collect_toml_files(root / ".vell" / "requirements");
  if (!files) std::exit(1);
  std::size_t changed = 0;
  for (std::size_t i = 3; i < files->size(); i += 100) {
    auto text = vell::util::read_text_file((*files)[i]);
    if (!text) std::exit(1);
    const std::size_t at = text->find("\nstatement = \"");
    if (at == std::string::npos) continue;
    text->insert(at + 14, "Revised: ");
    std::ofstream((*files)[i], std::ios::binary | std::ios::trunc) << *text;
    ++changed;
  }
  return changed;
}

void measure(const std::string& vell, std::size_t requirements, int rounds) {
  const auto shape = vell::bench::RepoShape::scaled(requirements);
  const std::size_t items = shape.items();
  const vell::bench::ScratchDir scratch("vell-coverage-bench-");
  const fs::path root = scratch.path();
  const auto repo = vell::bench::generate_repository(root, shape);
  vell::bench::add_lint_findings(root);
  const auto tests = vell::bench::generate_test_tree(root);
  const std::string results = (root / "results.xml").string();
  run_measured({vell, "--repo-root", root.string(), "verify", "--results", results}, {0, 1});
  fs::remove(root / "results.xml");
  const std::size_t reworded = reword_some(root);

  std::vector<fs::path> read;  // what coverage reads: items, test sources, evidence
  for (const char* folder : {"requirements", "needs", "stakeholders"}) {
    auto found = vell::repository::collect_toml_files(root / ".vell" / folder);
    if (!found) std::exit(1);
    read.insert(read.end(), found->begin(), found->end());
  }
  const std::vector<fs::path> sources = files_under(root / "tests");
  read.insert(read.end(), sources.begin(), sources.end());
  read.push_back(root / ".vell" / "evidence.toml");
  const auto evidence_bytes = fs::file_size(root / ".vell" / "evidence.toml");

  const std::vector<std::string> coverage{vell, "--repo-root", root.string(), "--json",
                                          "coverage"};
  const std::vector<std::string> lint{vell, "--repo-root", root.string(), "lint"};
  run_measured(coverage);  // warms the page cache for every side
  const Usage coverage_usage = best_of(rounds, [&] { return run_measured(coverage); });
  const Usage lint_usage = best_of(rounds, [&] { return run_measured(lint, {0, 1}); });
  const Usage cat_usage = best_of(rounds, [&] { return vell::bench::cat_files(read); });

  std::printf("%zu items (%.1f MB), %zu test files (%.1f MB), evidence %.1f MB, %zu reworded\n",
              items, static_cast<double>(repo.bytes) / 1e6, sources.size(),
              static_cast<double>(tests.bytes) / 1e6, static_cast<double>(evidence_bytes) / 1e6,
              reworded);
  auto row = [&](const char* name, const Usage& usage) {
    std::printf("  %-16s %8.3f s  %6.1f us/item  %8ld KB peak\n", name, usage.cpu_seconds,
                usage.cpu_seconds * 1e6 / static_cast<double>(items), usage.max_rss_kb);
  };
  row("vell coverage", coverage_usage);
  row("vell lint", lint_usage);
  row("cat", cat_usage);
  std::printf("  coverage/lint %.2f time, %.2f memory\n",
              coverage_usage.cpu_seconds / lint_usage.cpu_seconds,
              static_cast<double>(coverage_usage.max_rss_kb) /
                  static_cast<double>(lint_usage.max_rss_kb));
  std::fflush(stdout);
}

}  // namespace

// Arguments: the vell binary (default: the one built with this benchmark), then the
// requirement counts to measure (default 10,000 and 100,000).
int main(int argc, char** argv) {
  return vell::bench::measure_sizes(argc, argv, VELL_BINARY, measure);
}
