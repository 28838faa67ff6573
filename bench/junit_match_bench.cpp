// junit_match_bench: the work of `vell verify` between scanning and recording, on a 100 MB
// JUnit file with 200,000 test cases (captured output in CDATA, some failures, reported
// files) and 5,000 linked activities: streaming the file through the matching, as verify
// does, and reading it alone. It is compared with Python's xml.etree.ElementTree.iterparse merely counting
// the test cases of the same file, and repeated at a quarter and half the size to show the
// time grows linearly. It also prints the growth of the peak resident memory while reading
// and matching, which stays far below the file size because the file is streamed.

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "core/evidence/junit_reader.hpp"
#include "core/evidence/match_results.hpp"

namespace {

using vell::bench::Lcg;

constexpr int kModules = 500;

std::string test_name(int i) { return "test_feature_" + std::to_string(i) + "_behaves"; }
std::string module_path(int module) {
  return "tests/module_" + std::to_string(module) + "/test_area.py";
}

// Writes `cases` test cases of about 500 bytes each; returns the file size.
std::size_t write_results(const std::filesystem::path& path, int cases) {
  Lcg rng(42);
  std::ofstream out(path, std::ios::binary);
  out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<testsuites>\n";
  const std::string output(300, 'o');
  for (int suite = 0; suite * 1000 < cases; ++suite) {
    out << "<testsuite name=\"suite" << suite << "\" tests=\"1000\">\n";
    for (int i = suite * 1000; i < cases && i < (suite + 1) * 1000; ++i) {
      const int module = i % kModules;
      out << "  <testcase classname=\"tests.module_" << module << ".test_area.TestArea\" name=\""
          << test_name(i) << "\" file=\"" << module_path(module) << "\" line=\"" << 10 + i % 400
          << "\" time=\"0." << rng.below(1000) << "\">";
      if (rng.below(50) == 0) {
        out << "<failure message=\"assert 1 == 2\">Traceback &lt;most recent call last&gt;: "
               "line 3</failure>";
      }
      out << "<system-out><![CDATA[" << output << " <?xml in output?> ]]></system-out>"
          << "</testcase>\n";
    }
    out << "</testsuite>\n";
  }
  out << "</testsuites>\n";
  out.close();
  return std::filesystem::file_size(path);
}

std::vector<vell::scan::SourceLink> make_links(int activities, int cases) {
  std::vector<vell::scan::SourceLink> links;
  for (int a = 0; a < activities; ++a) {
    const int test = static_cast<int>((static_cast<long>(a) * 40) % cases);
    vell::scan::SourceLink link;
    link.activity = "VA-" + std::to_string(10000 + a);
    link.path = module_path(test % kModules);
    link.line = 5;
    link.test_name = test_name(test);
    link.test_line = 6;
    link.source_hash = "0123456789abcdef";
    links.push_back(std::move(link));
  }
  return links;
}

long peak_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

struct Measured {
  double seconds = 0;
  double read_seconds = 0;
  std::size_t results = 0;
  std::size_t runs = 0;
};

Measured read_and_match(const std::filesystem::path& path,
                        const std::vector<vell::scan::SourceLink>& links, int rounds) {
  Measured best;
  for (int round = 0; round < rounds; ++round) {
    // Reading alone: the test cases are counted and dropped.
    double start = vell::bench::process_cpu_seconds();
    auto counted = vell::evidence::stream_junit(path, [](vell::evidence::TestResult&&) {});
    const double read = vell::bench::process_cpu_seconds() - start;
    // Reading and matching as verify does: results stream through the matching.
    start = vell::bench::process_cpu_seconds();
    vell::evidence::ResultMatching matching(links);
    auto streamed = vell::evidence::stream_junit(
        path, [&](vell::evidence::TestResult&& result) { matching.add(std::move(result)); });
    if (!counted || !streamed) {
      std::fprintf(stderr, "%s\n", (counted ? streamed : counted).error().message().c_str());
      std::exit(1);
    }
    const auto runs = matching.runs();
    const double seconds = vell::bench::process_cpu_seconds() - start;
    if (round == 0 || seconds < best.seconds) best = {seconds, read, *streamed, runs.size()};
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

int main(int argc, char** argv) {
  if (argc == 3) {
    // junit_match_bench CASES FILE: writes the generated file of CASES test cases to FILE and
    // times reading it alone, for profiling.
    write_results(argv[2], std::atoi(argv[1]));
    double best = 0;
    for (int round = 0; round < 3; ++round) {
      const double start = vell::bench::process_cpu_seconds();
      const auto results = vell::evidence::read_junit(argv[2]);
      const double seconds = vell::bench::process_cpu_seconds() - start;
      if (round == 0 || seconds < best) best = seconds;
      if (!results) return 1;
    }
    std::printf("read %s: %.3f s\n", argv[2], best);
    return 0;
  }
  const vell::bench::ScratchDir scratch("vell-junit-bench");
  const auto links = make_links(5000, 200000);

  std::printf("%-10s %10s %10s %12s %14s %10s\n", "cases", "MB", "results", "activities",
              "read+match s", "read s");
  for (int cases : {50000, 100000, 200000}) {
    const auto path = scratch.path() / ("results-" + std::to_string(cases) + ".xml");
    const std::size_t size = write_results(path, cases);
    const long before = peak_kib();
    const Measured m = read_and_match(path, make_links(5000, cases), 3);
    const long growth = peak_kib() - before;
    std::printf("%-10d %10.1f %10zu %12zu %14.3f %10.3f   (peak memory +%.1f MB)\n", cases,
                static_cast<double>(size) / 1e6, m.results, m.runs, m.seconds, m.read_seconds,
                static_cast<double>(growth) / 1024.0);
    if (cases == 200000) {
      const double python = vell::bench::python_seconds(kIterparse, {path.string()}, 2);
      std::printf("\niterparse counting test cases: %.3f s; vell read+match: %.3f s; ratio %.1fx\n",
                  python, m.seconds, python / m.seconds);
    }
  }
  (void)links;
  return 0;
}
