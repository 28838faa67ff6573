// toml_parse_bench: parses 10,000 requirement-sized documents with vell's
// parser and with Python's tomllib (run through /usr/bin/python3 on the same
// texts) and prints both times and their ratio; then compares one ~1 MB
// document with 1,000 small ones of the same total size, to show that the
// parser's time grows linearly with the input. Times are process CPU time,
// best of several rounds.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "toml/parser.hpp"

namespace {

using vell::bench::Lcg;

const char* const kWords[] = {"pump",  "valve", "shall", "stop",   "within", "seconds",
                              "alarm", "user",  "the",   "sensor", "report", "pressure"};

std::string words(Lcg& rng, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    if (i != 0) out += ' ';
    out += kWords[rng.below(12)];
  }
  return out;
}

// One requirement: about thirty lines of strings, arrays, tables and arrays of
// tables. With a `table` name the top-level keys go under [[table]] and the
// sub-tables below it, so many requirements can share one document.
std::string requirement(Lcg& rng, int n, const std::string& table = "") {
  const std::string prefix = table.empty() ? "" : table + ".";
  std::string s;
  if (!table.empty()) s += "[[" + table + "]]\n";
  s += "id = \"REQ-" + std::to_string(10000 + n) + "\"\n";
  s += "title = \"" + words(rng, 8) + "\"\n";
  s += "status = \"approved\"\n";
  s += "priority = " + std::to_string(rng.below(5)) + "\n";
  s += "tags = [\"safety\", \"" + words(rng, 1) + "\", \"timing\"]\n";
  s += "rationale = \"\"\"\n" + words(rng, 12) + "\n" + words(rng, 10) + "\n\"\"\"\n";
  s += "weight = 0." + std::to_string(rng.below(100)) + "\n";
  s += "created = 2024-05-" + std::to_string(10 + rng.below(18)) + "\n";
  s += "\n[" + prefix + "approval]\n";
  s += "baselined_at = 2025-03-31\nbaselined_by = 'Ann Example'\napproved = true\n";
  s += "\n[" + prefix + "trace]\n";
  s += "derives_from = [\"NEED-" + std::to_string(rng.below(900)) + "\", \"NEED-002\"]\n";
  s += "satisfies = [ \"SYS-10\" ]  # system level\n";
  s += "\n[" + prefix + "verification]\n";
  s += "methods = [\"test\", \"analysis\"]\nlevels = [\"system\"]\n";
  for (int a = 1; a <= 2; ++a) {
    s += "\n[[" + prefix + "verification.activities]]\n";
    s += "id = \"VA-" + std::to_string(a) + "\"\n";
    s += "name = \"" + words(rng, 3) + "\"\n";
    s += "status = \"planned\"\n";
  }
  s += "\n[" + prefix + "parameters]\n";
  s += "max_time = { value = " + std::to_string(rng.below(10)) + ".5, unit = \"s\" }\n";
  s += "limits = [0x10, 1_000, -5]\n";
  return s;
}

// Parses every text `rounds` times and returns the best round in seconds.
double time_vell(const std::vector<std::string>& texts, int rounds) {
  double best = 1e300;
  for (int r = 0; r < rounds; ++r) {
    std::size_t entries = 0;
    const double start = vell::bench::process_cpu_seconds();
    for (const auto& text : texts) {
      const auto document = vell::toml::parse(text);
      if (!document) {
        std::cerr << document.error().render();
        std::exit(1);
      }
      entries += document->table().entries.size();
    }
    const double seconds = vell::bench::process_cpu_seconds() - start;
    if (entries == 0) std::exit(1);  // keeps the work observable
    best = std::min(best, seconds);
  }
  return best;
}

constexpr const char* kTomllibScript = R"(import pathlib, sys, tomllib
texts = [p.read_text(encoding="utf-8") for p in sorted(pathlib.Path(sys.argv[1]).glob("*.toml"))]
def work():
    for text in texts:
        tomllib.loads(text)
)";

// Runs tomllib over the texts (written to a scratch folder) and returns its best round.
double time_tomllib(const std::vector<std::string>& texts, int rounds) {
  const vell::bench::ScratchDir dir("vell-toml-bench-");
  for (std::size_t i = 0; i < texts.size(); ++i) {
    std::ofstream(dir.path() / (std::to_string(100000 + i) + ".toml"), std::ios::binary)
        << texts[i];
  }
  return vell::bench::python_seconds(kTomllibScript, {dir.path().string()}, rounds);
}

std::size_t total_size(const std::vector<std::string>& texts) {
  std::size_t size = 0;
  for (const auto& text : texts) size += text.size();
  return size;
}

}  // namespace

int main() {
  Lcg rng;
  std::vector<std::string> documents;
  for (int i = 0; i < 10000; ++i) documents.push_back(requirement(rng, i));
  std::size_t lines = 0;
  for (char c : documents.front()) lines += c == '\n';
  std::printf("documents: %zu, %zu bytes, %zu lines each (first)\n", documents.size(),
              total_size(documents), lines);

  const double vell_seconds = time_vell(documents, 15);
  const double tomllib_seconds = time_tomllib(documents, 3);
  std::printf("vell:    %.4f s  (%.1f us per document)\n", vell_seconds,
              vell_seconds * 1e6 / static_cast<double>(documents.size()));
  if (tomllib_seconds > 0) {
    std::printf("tomllib: %.4f s  (%.1f us per document)\n", tomllib_seconds,
                tomllib_seconds * 1e6 / static_cast<double>(documents.size()));
    std::printf("ratio:   %.1fx faster than tomllib (target: 20x)\n",
                tomllib_seconds / vell_seconds);
  } else {
    std::printf("tomllib: could not run /usr/bin/python3\n");
  }

  // Linearity: the same content as one large document and as 1,000 small ones.
  Lcg same_rng;
  std::vector<std::string> small;
  std::string large;
  for (int i = 0; i < 1000; ++i) {
    Lcg copy = same_rng;
    small.push_back(requirement(same_rng, i));
    large += requirement(copy, i, "items") + "\n";
  }
  const double small_seconds = time_vell(small, 10);
  const double large_seconds = time_vell({large}, 10);
  const double small_mb = static_cast<double>(total_size(small)) / 1e6;
  const double large_mb = static_cast<double>(large.size()) / 1e6;
  std::printf(
      "linearity: 1,000 small documents %.2f MB in %.4f s (%.1f MB/s); "
      "one document %.2f MB in %.4f s (%.1f MB/s); large/small time per byte %.2f\n",
      small_mb, small_seconds, small_mb / small_seconds, large_mb, large_seconds,
      large_mb / large_seconds, (large_seconds / large_mb) / (small_seconds / small_mb));

  // Growth beyond the first megabyte: four times the content in one document,
  // and one flat table with as many keys (which takes the indexed key lookup).
  std::string larger;
  for (int i = 0; i < 4000; ++i) larger += requirement(same_rng, i, "items") + "\n";
  std::string flat;
  for (int i = 0; flat.size() < large.size(); ++i) {
    flat += "key_" + std::to_string(i) + " = \"" + words(same_rng, 4) + "\"\n";
  }
  const double larger_seconds = time_vell({larger}, 5);
  const double flat_seconds = time_vell({flat}, 10);
  const double larger_mb = static_cast<double>(larger.size()) / 1e6;
  const double flat_mb = static_cast<double>(flat.size()) / 1e6;
  std::printf(
      "growth: one document %.2f MB in %.4f s (%.1f MB/s); one flat table of %.2f MB "
      "in %.4f s (%.1f MB/s)\n",
      larger_mb, larger_seconds, larger_mb / larger_seconds, flat_mb, flat_seconds,
      flat_mb / flat_seconds);
  return 0;
}
