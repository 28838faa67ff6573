// repo_load_bench: generates a repository (10,000 requirements, 1,000 needs, 50
// stakeholders), loads it into a requirement set and has Python's tomllib (run
// through /usr/bin/python3) read the same files, printing both times and their
// ratio; then loads repositories of growing size to show that loading time is
// linear in the number of items. Times are process CPU time (user and system),
// best of several rounds, on both sides.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

#include "bench_support.hpp"
#include "core/model/need_document.hpp"
#include "core/model/requirement_document.hpp"
#include "core/model/stakeholder_document.hpp"
#include "core/repository/collect_toml_files.hpp"
#include "core/repository/requirement_set.hpp"
#include "repo_generator.hpp"
#include "util/read_file.hpp"

namespace {

namespace fs = std::filesystem;

// Loads the repository `rounds` times; the best round in seconds.
double time_load(const fs::path& root, int rounds, std::size_t expected_items) {
  double best = 1e300;
  for (int r = 0; r < rounds; ++r) {
    const double start = vell::bench::process_cpu_seconds();
    auto set = vell::repository::RequirementSet<>::load_from_repo_root(root);
    const double seconds = vell::bench::process_cpu_seconds() - start;
    if (!set) {
      std::cerr << set.error().message() << "\n";
      std::exit(1);
    }
    const std::size_t items =
        set->requirements.size() + set->needs.size() + set->stakeholders.size();
    if (items != expected_items || !set->diagnostics.empty()) {
      std::cerr << "loaded " << items << " items with " << set->diagnostics.size()
                << " diagnostics, expected " << expected_items << " and none\n";
      if (!set->diagnostics.empty()) std::cerr << set->diagnostics.front().message() << "\n";
      std::exit(1);
    }
    best = std::min(best, seconds);
  }
  return best;
}

// Defines item_files(): the paths of the .toml files in the three item folders of the
// repository at sys.argv[1].
constexpr std::string_view kPythonItemFiles = R"(import os, sys, tomllib
def item_files():
    root = os.path.join(sys.argv[1], ".vell")
    for folder in ("requirements", "needs", "stakeholders"):
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, folder)):
            for name in filenames:
                if name.endswith(".toml"):
                    yield os.path.join(dirpath, name)
)";

// The same work in Python: walk the three item folders, read every .toml file, parse it.
constexpr std::string_view kTomllibLoad = R"(
def work():
    for path in item_files():
        with open(path, "rb") as f:
            tomllib.load(f)
)";

// Only the parsing: every text is read first, then each round parses all of them.
constexpr std::string_view kTomllibParse = R"(
texts = []
for path in item_files():
    with open(path, "rb") as f:
        texts.append(f.read().decode("utf-8"))
def work():
    for text in texts:
        tomllib.loads(text)
)";

// The texts of every item file, by kind, for the parse-only comparison.
struct ItemTexts {
  std::vector<std::string> requirements, needs, stakeholders;
};

std::vector<std::string> read_all(const fs::path& dir) {
  std::vector<std::string> texts;
  auto files = vell::repository::collect_toml_files(dir);
  if (!files) std::exit(1);
  for (const auto& file : *files) texts.push_back(vell::util::read_text_file(file).value_or(""));
  return texts;
}

// Parses and reads every text as its record, `rounds` times; the best round in seconds.
double time_records(const ItemTexts& texts, int rounds) {
  double best = 1e300;
  for (int r = 0; r < rounds; ++r) {
    std::size_t read = 0;
    const double start = vell::bench::process_cpu_seconds();
    for (const auto& text : texts.requirements) read += vell::model::read_requirement(text) ? 1 : 0;
    for (const auto& text : texts.needs) read += vell::model::read_need(text) ? 1 : 0;
    for (const auto& text : texts.stakeholders) read += vell::model::read_stakeholder(text) ? 1 : 0;
    const double seconds = vell::bench::process_cpu_seconds() - start;
    if (read != texts.requirements.size() + texts.needs.size() + texts.stakeholders.size()) {
      std::exit(1);
    }
    best = std::min(best, seconds);
  }
  return best;
}

double time_tomllib(const fs::path& root, int rounds, std::string_view work) {
  return vell::bench::python_seconds(std::string(kPythonItemFiles) + std::string(work),
                                     {root.string()}, rounds);
}

}  // namespace

int main() {
  const vell::bench::RepoShape shape;  // 10,000 requirements, 1,000 needs, 50 stakeholders
  const std::size_t items = shape.requirements + shape.needs + shape.stakeholders;
  {
    const vell::bench::ScratchDir root("vell-repo-bench-");
    const auto summary = vell::bench::generate_repository(root.path(), shape);
    std::printf("repository: %zu requirements, %zu needs, %zu stakeholders; %zu files, %.2f MB\n",
                shape.requirements, shape.needs, shape.stakeholders, summary.files,
                static_cast<double>(summary.bytes) / 1e6);
    time_load(root.path(), 1, items);  // warms the page cache for both sides
    const double vell_seconds = time_load(root.path(), 7, items);
    const double tomllib_seconds = time_tomllib(root.path(), 3, kTomllibLoad);
    std::printf("vell load: %.4f s  (%.1f us per item)\n", vell_seconds,
                vell_seconds * 1e6 / static_cast<double>(items));
    if (tomllib_seconds > 0) {
      std::printf("tomllib:   %.4f s  (%.1f us per item)\n", tomllib_seconds,
                  tomllib_seconds * 1e6 / static_cast<double>(items));
      std::printf("ratio:     %.1fx faster than tomllib (target: 20x)\n",
                  tomllib_seconds / vell_seconds);
    } else {
      std::printf("tomllib: could not run /usr/bin/python3\n");
    }

    // The same texts already in memory: parsing and record reading only, no file system.
    const fs::path vell_dir = root.path() / ".vell";
    const ItemTexts texts{read_all(vell_dir / "requirements"), read_all(vell_dir / "needs"),
                          read_all(vell_dir / "stakeholders")};
    const double records_seconds = time_records(texts, 7);
    const double parse_seconds = time_tomllib(root.path(), 3, kTomllibParse);
    std::printf("in memory: vell records %.4f s, tomllib.loads %.4f s, ratio %.1fx\n",
                records_seconds, parse_seconds, parse_seconds / records_seconds);
  }

  std::printf("linearity (requirements, needs, stakeholders scaled together):\n");
  for (const std::size_t requirements : {2500u, 5000u, 10000u, 20000u}) {
    vell::bench::RepoShape scaled;
    scaled.requirements = requirements;
    scaled.needs = requirements / 10;
    scaled.stakeholders = requirements / 200;
    const std::size_t scaled_items = scaled.requirements + scaled.needs + scaled.stakeholders;
    const vell::bench::ScratchDir root("vell-repo-bench-");
    vell::bench::generate_repository(root.path(), scaled);
    time_load(root.path(), 1, scaled_items);
    const double seconds = time_load(root.path(), 5, scaled_items);
    std::printf("  %6zu items: %.4f s  (%.1f us per item)\n", scaled_items, seconds,
                seconds * 1e6 / static_cast<double>(scaled_items));
  }
  return 0;
}
