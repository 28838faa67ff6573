// junit_match_bench: `vell verify --dry-run` on a generated repository with about 5,000
// linked activities and a 100 MB JUnit file of 200,000 test cases (captured output in CDATA
// and escaped text, some failures, reported files), run as a child process and measured by
// wall time (what the user waits for; verify works on several threads), CPU time and peak
// memory, side by side in the same run with Python's
// xml.etree.ElementTree.iterparse merely counting the test cases of the same file. The same
// run repeats verify at a quarter and half the size, and with only the linked tests' results,
// to show the time grows linearly in the file size; and it times reading the file, and
// reading and matching it, inside this process, where a profiler sees only that work.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "bench_support.hpp"
#include "child_usage.hpp"
#include "core/config/scan_config.hpp"
#include "core/evidence/junit_reader.hpp"
#include "core/evidence/match_results.hpp"
#include "core/scan/scan.hpp"
#include "repo_generator.hpp"
#include "util/read_file.hpp"

namespace {

namespace fs = std::filesystem;
using vell::bench::best_of;
using vell::bench::run_measured;
using vell::bench::Usage;

constexpr std::size_t kFullCases = 200000;

// About two activities per requirement and one in twenty left manual: some 5,000 linked.
constexpr std::size_t kRequirements = 2650;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end = text.find('\n'); end != std::string::npos;
       end = text.find('\n', start = end + 1)) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// Writes the generator's results of the linked tests with `cases` test cases in all: every
// case gets captured output, and unlinked cases of the same suites and files fill the rest.
// Returns the file size.
std::size_t write_results(const fs::path& linked_results, const fs::path& path, std::size_t cases) {
  auto text = vell::util::read_text_file(linked_results);
  if (!text) std::exit(1);
  std::vector<std::string> lines = lines_of(*text);
  std::size_t linked = 0;
  for (const std::string& line : lines) linked += line.find("<testcase ") != std::string::npos;
  if (linked == 0 || linked > cases) std::exit(1);
  const std::size_t fillers = cases - linked;

  vell::bench::Lcg rng(42);
  const std::string cdata(310, 'o');
  auto output = [&] {
    std::string out = "<system-out><![CDATA[" + cdata + " <?xml in output?> ]]></system-out>";
    if (rng.below(10) == 0) {
      out += "<system-err>warning: value &lt;0&gt; clipped &amp; kept</system-err>";
    }
    return out;
  };

  std::ofstream out(path, std::ios::binary);
  std::size_t seen = 0;
  std::size_t written_fillers = 0;
  for (const std::string& line : lines) {
    const std::size_t at = line.find("<testcase ");
    if (at == std::string::npos) {
      out << line << '\n';
      continue;
    }
    // `<testcase classname="S" name="N" file="F" time="T"` then "/>" or a failure.
    const std::size_t attributes_end = line.find('>', at);
    const bool empty = line[attributes_end - 1] == '/';
    const std::string open = line.substr(0, empty ? attributes_end - 1 : attributes_end);
    const std::string inner =
        empty ? ""
              : line.substr(attributes_end + 1, line.rfind("</testcase>") - attributes_end - 1);
    out << open << '>' << inner << output() << "</testcase>\n";
    ++seen;
    const std::size_t name_at = open.find(" name=\"") + 7;
    const std::string name = open.substr(name_at, open.find('"', name_at) - name_at);
    const std::string before_name = open.substr(0, name_at);
    const std::string after_name = open.substr(open.find('"', name_at));
    for (std::size_t n = 0; written_fillers < fillers * seen / linked; ++n, ++written_fillers) {
      out << before_name << name << "Extra" << n << after_name << '>';
      if (rng.below(50) == 0) {
        out << "<failure message=\"assert 1 == 2\">Traceback &lt;most recent call last&gt;: "
               "line 3</failure>";
      }
      out << output() << "</testcase>\n";
    }
  }
  out.close();
  return fs::file_size(path);
}

// The activities the generated test tree links: each `verifies` comment names one.
std::size_t linked_activities(const fs::path& tests) {
  std::set<std::string> ids;
  constexpr std::string_view kMarker = "vell: verifies ";
  for (const auto& entry : fs::recursive_directory_iterator(tests)) {
    if (!entry.is_regular_file()) continue;
    auto text = vell::util::read_text_file(entry.path());
    if (!text) std::exit(1);
    for (std::size_t at = text->find(kMarker); at != std::string::npos;
         at = text->find(kMarker, at + 1)) {
      const std::size_t start = at + kMarker.size();
      ids.insert(text->substr(start, text->find('\n', start) - start));
    }
  }
  return ids.size();
}

struct InProcess {
  double read_seconds = 0;
  double match_seconds = 0;  // reading and matching
  std::size_t runs = 0;
};

// Reading alone (the cases counted and dropped), then reading and matching as verify does.
InProcess read_and_match(const fs::path& path, const std::vector<vell::scan::SourceLink>& links,
                         int rounds) {
  InProcess best;
  for (int round = 0; round < rounds; ++round) {
    double start = vell::bench::process_cpu_seconds();
    auto counted = vell::evidence::stream_junit(path, [](vell::evidence::TestResult&&) {});
    const double read = vell::bench::process_cpu_seconds() - start;
    start = vell::bench::process_cpu_seconds();
    vell::evidence::ResultMatching matching(links);
    auto streamed = vell::evidence::stream_junit(
        path, [&](vell::evidence::TestResult&& result) { matching.add(std::move(result)); });
    if (!counted || !streamed) {
      std::fprintf(stderr, "%s\n", (counted ? streamed : counted).error().message().c_str());
      std::exit(1);
    }
    const std::size_t runs = matching.runs().size();
    const double seconds = vell::bench::process_cpu_seconds() - start;
    if (round == 0 || seconds < best.match_seconds) best = {read, seconds, runs};
  }
  return best;
}

const char* const kIterparse = R"(
import sys
import xml.etree.ElementTree as ET
path = sys.argv[1]
def work():
    count = 0
    for _event, element in ET.iterparse(path, events=("end",)):
        if element.tag == "testcase":
            count += 1
        element.clear()
    return count
)";

}  // namespace

// Arguments: the vell binary (default: the one built with this benchmark). With `--profile
// CASES FILE` it only writes the results file of CASES test cases (and the repository beside
// it, in FILE's folder) and times the in-process reading and matching, for perf.
int main(int argc, char** argv) {
  const std::string vell = argc == 2 ? argv[1] : VELL_BINARY;
  const bool profile = argc == 4 && std::string_view(argv[1]) == "--profile";
  const vell::bench::ScratchDir scratch("vell-junit-bench-");
  const fs::path root = profile ? fs::path(argv[3]).parent_path() : scratch.path();

  vell::bench::RepoShape shape;
  shape.requirements = kRequirements;
  shape.needs = kRequirements / 10;
  shape.stakeholders = 20;
  vell::bench::generate_repository(root, shape);
  vell::bench::generate_test_tree(root);
  const fs::path linked_results = root / "results.xml";
  auto links = vell::scan::scan(root, vell::config::ScanConfig{});
  if (!links) std::exit(1);

  if (profile) {
    const std::size_t size = write_results(linked_results, argv[3], std::stoul(argv[2]));
    const InProcess m = read_and_match(argv[3], *links, 3);
    std::printf("%.1f MB: read %.3f s, read+match %.3f s, %zu runs\n",
                static_cast<double>(size) / 1e6, m.read_seconds, m.match_seconds, m.runs);
    return 0;
  }

  std::printf("repository: %zu requirements, %zu links, %zu linked activities\n",
              shape.requirements, links->size(), linked_activities(root / "tests"));
  auto verify = [&](const fs::path& results) {
    const std::vector<std::string> command{vell, "--repo-root", root.string(), "verify",
                                        "--dry-run", "--results", results.string()};
    run_measured(command, {0, 1});  // warms the page cache
    return best_of(5, [&] { return run_measured(command, {0, 1}); });
  };
  const Usage fixed = verify(linked_results);
  std::printf("verify --dry-run on the linked tests' results alone (%.2f MB): %.3f s wall, "
              "%.3f s CPU, %ld KB peak\n\n",
              static_cast<double>(fs::file_size(linked_results)) / 1e6, fixed.wall_seconds,
              fixed.cpu_seconds, fixed.max_rss_kb);

  // Per MB: verify beyond its run on the linked results alone (wall and CPU time), and the
  // in-process reading and matching, which moves less between runs on a busy machine.
  std::printf("%-8s %7s %8s %8s %9s %8s %8s %12s %8s %10s\n", "cases", "MB", "wall s", "CPU s",
              "peak KB", "wall/MB", "CPU/MB", "read+match s", "read s", "r+m ms/MB");
  for (const std::size_t cases : {kFullCases / 4, kFullCases / 2, kFullCases}) {
    const fs::path path = scratch.path() / ("results-" + std::to_string(cases) + ".xml");
    const double mb = static_cast<double>(write_results(linked_results, path, cases)) / 1e6;
    const Usage usage = verify(path);
    const InProcess in_process = read_and_match(path, *links, 3);
    std::printf("%-8zu %7.1f %8.3f %8.3f %9ld %8.2f %8.2f %12.3f %8.3f %10.2f\n", cases, mb,
                usage.wall_seconds, usage.cpu_seconds, usage.max_rss_kb,
                1e3 * (usage.wall_seconds - fixed.wall_seconds) / mb,
                1e3 * (usage.cpu_seconds - fixed.cpu_seconds) / mb, in_process.match_seconds,
                in_process.read_seconds, 1e3 * in_process.match_seconds / mb);
    if (cases == kFullCases) {
      const double python = vell::bench::python_seconds(kIterparse, {path.string()}, 3);
      // iterparse runs on one thread, so its CPU time is its wall time; verify works on
      // several, and the user waits for its wall time: that is the headline ratio, with the
      // CPU time's beside it.
      std::printf("\niterparse counting test cases: %.3f s; vell verify --dry-run: %.3f s wall "
                  "(%.3f s CPU); ratio %.1fx in wall time (%.1fx in CPU time; in-process "
                  "read+match %.1fx)\n",
                  python, usage.wall_seconds, usage.cpu_seconds, python / usage.wall_seconds,
                  python / usage.cpu_seconds, python / in_process.match_seconds);
    }
    std::fflush(stdout);
  }
  return 0;
}
