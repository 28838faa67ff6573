// report_bench: `vell report` and `vell export --format csv` over generated repositories of
// 10,000 and 100,000 requirements (needs and stakeholders scaled with them, about 2% of the
// requirements given lint findings), side by side with `vell lint` on the same repository.
// Every program runs as a child process with standard output sent to /dev/null (the export
// writes its file into the scratch directory); CPU time (user and system) and peak resident
// memory come from wait4, best of several rounds.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "child_usage.hpp"
#include "repo_generator.hpp"

namespace {

using vell::bench::best_of;
using vell::bench::run_measured;
using vell::bench::Usage;

void measure(const std::string& vell, std::size_t requirements, int rounds) {
  const auto shape = vell::bench::RepoShape::scaled(requirements);
  const std::size_t items = shape.items();
  const vell::bench::ScratchDir root("vell-report-bench-");
  const auto summary = vell::bench::generate_repository(root.path(), shape);
  vell::bench::add_lint_findings(root.path());

  const std::vector<std::string> lint{vell, "--repo-root", root.path().string(), "lint"};
  const std::vector<std::string> report{vell, "--repo-root", root.path().string(), "report"};
  const std::vector<std::string> csv{
      vell,       "--repo-root", root.path().string(), "export",
      "--format", "csv",         "--output",           (root.path() / "export.csv").string()};
  run_measured(lint, {0, 1});  // warms the page cache for every side
  const Usage lint_usage = best_of(rounds, [&] { return run_measured(lint, {0, 1}); });
  const Usage report_usage = best_of(rounds, [&] { return run_measured(report); });
  const Usage csv_usage = best_of(rounds, [&] { return run_measured(csv); });

  std::printf("%zu items (%zu files, %.1f MB)\n", items, summary.files,
              static_cast<double>(summary.bytes) / 1e6);
  std::printf("  vell lint          %8.3f s  %6.1f us/item  %7ld KB peak\n", lint_usage.cpu_seconds,
              lint_usage.cpu_seconds * 1e6 / static_cast<double>(items), lint_usage.max_rss_kb);
  std::printf("  vell report        %8.3f s  %6.1f us/item  %7ld KB peak   report/lint %.2f\n",
              report_usage.cpu_seconds, report_usage.cpu_seconds * 1e6 / static_cast<double>(items),
              report_usage.max_rss_kb, report_usage.cpu_seconds / lint_usage.cpu_seconds);
  std::printf("  vell export csv    %8.3f s  %6.1f us/item  %7ld KB peak   export/lint %.2f\n",
              csv_usage.cpu_seconds, csv_usage.cpu_seconds * 1e6 / static_cast<double>(items),
              csv_usage.max_rss_kb, csv_usage.cpu_seconds / lint_usage.cpu_seconds);
  std::fflush(stdout);
}

}  // namespace

// Arguments: the vell binary (default: the one built with this benchmark), then the
// requirement counts to measure (default 10,000 and 100,000).
int main(int argc, char** argv) {
  return vell::bench::measure_sizes(argc, argv, VELL_BINARY, measure);
}
