/*
 * Fills a folder with made-up but well-formed input for the benchmarks: TOML items below `.vell`,
 * then C++ tests and a JUnit file that refer to them. generate_repository has to run first,
 * because add_lint_findings and generate_test_tree find the requirement files on disk and search
 * their text for exact key spellings. Changing how a key is written therefore means changing those
 * searches too. Within a generating function the random choices come from one Lcg, so adding or
 * removing a draw changes what is generated after it.
 */
#include "repo_generator.hpp"

#include <array>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench_support.hpp"
#include "core/repository/collect_toml_files.hpp"
#include "util/read_file.hpp"

namespace vell::bench {
namespace {

namespace fs = std::filesystem;

// Plain lowercase words without quotes or backslashes, so the callers can paste them into TOML
// strings and C++ comments unescaped.
constexpr std::array<std::string_view, 16> kWords = {
    "pump",   "valve",  "operator", "stop",   "within",  "seconds", "alarm",   "user",
    "sensor", "report", "pressure", "status", "display", "limit",   "command", "log"};

std::string words(Lcg& rng, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    if (i != 0) out += ' ';
    out += kWords[rng.below(kWords.size())];
  }
  return out;
}

// The width is a minimum: 7 at width 5 gives "00007", while 123456 keeps its six digits, so large
// numbers are not cut into duplicates.
std::string padded(std::size_t number, std::size_t width) {
  std::string digits = std::to_string(number);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

// None gives `[]` and one stays on its line; two or more take a line each with a trailing comma,
// which TOML allows in arrays. Items are not escaped.
std::string quoted_list(const std::vector<std::string>& items) {
  if (items.size() < 2) return items.empty() ? "[]" : "[\"" + items.front() + "\"]";
  std::string out = "[\n";
  for (const auto& item : items) out += "    \"" + item + "\",\n";
  return out + "]";
}

// Creates missing folders and keeps the running count of files and bytes that the generators
// return.
struct Writer {
  RepoSummary summary;
  void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    // Binary mode keeps the bytes on disk equal to text.size(). The temporary stream closes at the
    // end of the statement, so the file is complete before a later pass reads it.
    std::ofstream(path, std::ios::binary) << text;
    ++summary.files;
    summary.bytes += text.size();
  }
};

// The categories, types, priorities and states written into the items must be listed here, and the
// prefix, separator and padding must agree with requirement_id; otherwise lint would report
// findings nobody planted. Parent cycles are forbidden, which gives a repository made with
// shape.cycle its findings.
constexpr std::string_view kConfig = R"(schema_version = 1

[repository]
requirements_dir = ".vell/requirements"
stakeholders_dir = ".vell/stakeholders"
needs_dir = ".vell/needs"
required_files = []
required_dirs = []

[project]
name = "bench"
version = "0.1.0"

[identification]
id_separator = "-"
prefix = "REQ"
zero_padding = 5

[categories.SYS]
name = "System"
level = 1
is_root = true

[categories.SW]
name = "Software"
level = 2

[categories.HW]
name = "Hardware"
level = 2

[types]
allowed = ["Functional", "Performance", "Interface", "Constraint", "Design"]

[verification]
methods = ["Test", "Analysis", "Inspection", "Demonstration"]
levels = ["Unit", "Integration", "System", "Acceptance"]
phases = ["Development", "Pre-release", "Release"]

[lifecycle]
states = ["Draft", "Review", "Approved", "Implemented", "Verified", "Deprecated"]
default_state = "Draft"

[priority]
levels = ["Critical", "High", "Medium", "Low"]

[criticality]
levels = ["Safety-Critical", "Mission-Critical", "Non-Critical"]

[validation]
require_rationale = true
require_verification_method = true
require_parent_for_categories = ["SW", "HW"]
forbid_orphans = false
forbid_circular_traces = true
allow_tbd = false
allow_tbr = false
shall_keywords = ["shall"]
forbidden_keywords = []
)";

// SYS must stay first: category_of picks it by index 0 and the other two by 1 and 2.
constexpr std::array<std::string_view, 3> kCategories = {"SYS", "SW", "HW"};
constexpr std::array<std::string_view, 5> kTypes = {"Functional", "Performance", "Interface",
                                                    "Constraint", "Design"};
constexpr std::array<std::string_view, 4> kPriorities = {"Critical", "High", "Medium", "Low"};

// Every third number from 1 is SYS; of the rest, even numbers are SW and odd ones HW. So 1 to 6
// give SYS, SW, HW, SYS, HW, SW.
std::string_view category_of(std::size_t r) { return kCategories[r % 3 == 1 ? 0 : 1 + r % 2]; }
// Depends on the number alone, so a requirement can name another that is not written yet, as the
// cycle does.
std::string requirement_id(std::size_t r) {
  return "REQ-" + std::string(category_of(r)) + "-" + padded(r, 5);
}

std::string stakeholder_id(std::size_t n) { return "STK-" + padded(n, 4); }
std::string need_id(std::size_t n) { return "NEED-" + padded(n, 4); }

}  // namespace

// Numbers items from 1 and builds each text in memory before writing it. Top-level keys must
// precede the first table header of a text, since TOML assigns later keys to that table.
RepoSummary generate_repository(const fs::path& root, const RepoShape& shape) {
  Lcg rng(shape.seed);
  Writer out;
  const fs::path vell = root / ".vell";
  out.write(vell / "config.toml", std::string(kConfig));

  for (std::size_t s = 1; s <= shape.stakeholders; ++s) {
    std::string text = "id = \"" + stakeholder_id(s) + "\"\n";
    text += "name = \"" + words(rng, 2) + "\"\n";
    text += "role = \"" + words(rng, 1) + " engineer\"\n";
    text += "organization = \"Org " + std::to_string(s % 7) + "\"\n\n";
    text += "[concerns]\nprimary = " + quoted_list({words(rng, 1), words(rng, 1)}) + "\n";
    if (s % 3 == 0) text += "\n[authority]\napproval_scope = \"SYS\"\nsign_off_required = true\n";
    out.write(vell / "stakeholders" / (stakeholder_id(s) + ".toml"), text);
  }

  for (std::size_t n = 1; n <= shape.needs; ++n) {
    std::string text = "# Raised in workshop " + std::to_string(n % 13) + ".\n";
    text += "id = \"" + need_id(n) + "\"\n";
    text += "title = \"" + words(rng, 4) + "\"\n";
    text += "state = \"Approved\"\n";
    text += "priority = \"" + std::string(kPriorities[rng.below(4)]) + "\"\n";
    std::vector<std::string> holders;
    // The limit is drawn again on each pass: the first always succeeds, the second about half the
    // time, the third never. That gives one or two holders, possibly the same one twice, or none
    // when there are no stakeholders.
    for (std::size_t k = 0; k < 1 + rng.below(2) && shape.stakeholders > 0; ++k) {
      holders.push_back(stakeholder_id(1 + rng.below(shape.stakeholders)));
    }
    text += "stakeholders = " + quoted_list(holders) + "\n";
    text += "statement = \"The " + words(rng, 10) + ".\"\n";
    text += "rationale = \"" + words(rng, 8) + "\"\n\n";
    text += "[acceptance]\ncriteria = \"" + words(rng, 6) + "\"\nvalidated_by = \"QA\"\n";
    // Months run from 01 to 09 and days from 10 to 19, so any draw is a real date, written
    // unquoted as a TOML date.
    text += "validated_at = 2025-0" + std::to_string(1 + rng.below(9)) + "-1" +
            std::to_string(rng.below(10)) + "\n";
    out.write(vell / "needs" / (need_id(n) + ".toml"), text);
  }

  std::size_t sys_count = 0;
  for (std::size_t r = 1; r <= shape.requirements; ++r) {
    const std::string_view category = category_of(r);
    const std::string id = requirement_id(r);
    std::string text = "id = \"" + id + "\"\n";
    text += "title = \"" + words(rng, 5) + "\"\n";
    text += "category = \"" + std::string(category) + "\"\n";
    text += "type = \"" + std::string(kTypes[rng.below(kTypes.size())]) + "\"\n";
    text += "state = \"Approved\"\n";
    text += "priority = \"" + std::string(kPriorities[rng.below(4)]) + "\"\n";
    text += "keywords = " + quoted_list({words(rng, 1), words(rng, 1)}) + "\n";
    text += "statement = \"The system shall " + words(rng, 14) + ".\"\n";
    text += "rationale = \"\"\"\n" + words(rng, 12) + "\n" + words(rng, 9) + "\"\"\"\n";
    text += "content_hash = \"v1:" + std::string(64, "0123456789abcdef"[r % 16]) + "\"\n\n";

    text += "[trace]\n";
    if (shape.cycle) {
      // Each requirement names the next and the last names the first, closing one ring over all
      // categories; a single requirement names itself.
      text += "parents = [\"" + requirement_id(r == shape.requirements ? 1 : r + 1) + "\"]\n";
    }
    if (category == "SYS") {
      ++sys_count;
      if (shape.needs > 0) {
        text += "satisfies = [\"" + need_id(1 + rng.below(shape.needs)) + "\"]\n";
      }
    } else if (sys_count > 0) {
      // Parents are SYS requirements written earlier: r' = 3k + 1.
      const std::size_t parent = 3 * rng.below(sys_count) + 1;
      // For r = 5 two SYS requirements exist, so the parent is 1 or 4. It is drawn even in a
      // cycle, which keeps later draws the same, but not written, because a second `parents` key
      // would be invalid TOML.
      if (!shape.cycle) text += "parents = [\"REQ-SYS-" + padded(parent, 5) + "\"]\n";
    }
    text += "related = []\n\n";
    text += "[[trace.external]]\ntype = \"issue\"\nref = \"TRK-" + std::to_string(r) + "\"\n\n";

    text += "[verification]\nmethod = \"Test\"\nlevel = \"";
    text += category == "SYS" ? "System" : "Unit";
    text += "\"\nphase = \"Development\"\nowner = \"qa\"\n";
    const std::size_t activities = 1 + rng.below(3);
    for (std::size_t a = 1; a <= activities; ++a) {
      text += "\n[[verification.activities]]\n";
      // activity_ids relies on this line starting with `id = "VA-`. An example is VA-SW-00002-01.
      text += "id = \"VA-" + std::string(category) + "-" + padded(r, 5) + "-0" + std::to_string(a) +
              "\"\n";
      text += "name = \"" + words(rng, 3) + "\"\n";
      text += "expected_result = \"" + words(rng, 5) + "\"\n";
    }
    if (r % 4 == 0) {
      text += "\n[approval]\nbaselined_at = 2025-03-31\nbaselined_by = \"Ann\"\n";
      text += "approved_by = [\"Bo\"]\n";
    }
    if (r % 5 == 0) {
      text += "\n[[parameters]]\nname = \"max_time\"\noperator = \"<=\"\nvalue = " +
              std::to_string(rng.below(100)) + "\nunit = \"ms\"\n";
    }
    out.write(vell / "requirements" / std::string(category) / (id + ".toml"), text);
  }
  return out.summary;
}

// The generator gives every requirement a placeholder hash, which would make every one of
// them stale. Keep it on one requirement in fifty (a warning each) and drop it elsewhere; give
// one in two hundred an unknown priority (an error each).
void add_lint_findings(const fs::path& root) {
  auto files = vell::repository::collect_toml_files(root / ".vell" / "requirements");
  if (!files) return;
  for (std::size_t i = 0; i < files->size(); ++i) {
    auto text = vell::util::read_text_file((*files)[i]);
    if (!text) return;
    // Keeps the hash in files 7, 57, 107 and so on, counted in the order the files were collected.
    if (i % 50 != 7) {
      const std::size_t start = text->find("\ncontent_hash = ");
      // Erases from the key through its own line end. The newline before the key stays, so the
      // previous line remains terminated.
      if (start != std::string::npos) text->erase(start + 1, text->find('\n', start + 1) - start);
    }
    // Files 11, 211 and so on; none of them is also a file that keeps its hash, so no requirement
    // gets both findings.
    if (i % 200 == 11) {
      const std::size_t at = text->find("priority = \"");
      // The offset 12 is the length of the searched text, so the word lands just inside the quote:
      // "High" becomes "UrgentHigh", which the configuration does not list.
      if (at != std::string::npos) text->insert(at + 12, "Urgent");
    }
    std::ofstream((*files)[i], std::ios::binary | std::ios::trunc) << *text;
  }
}

namespace {

// The activity identifiers of every requirement file, in the loader's file order.
std::vector<std::string> activity_ids(const fs::path& requirements) {
  std::vector<std::string> ids;
  auto files = vell::repository::collect_toml_files(requirements);
  if (!files) return ids;
  constexpr std::string_view kKey = "\nid = \"VA-";
  for (const auto& file : *files) {
    auto text = vell::util::read_text_file(file);
    if (!text) continue;
    for (std::size_t at = text->find(kKey); at != std::string::npos; at = text->find(kKey, at + 1)) {
      // Skips the newline and `id = "`, seven characters, but keeps the VA- prefix as part of the
      // identifier. The requirement's own id starts with REQ- and does not match.
      const std::size_t start = at + 7;
      ids.push_back(text->substr(start, text->find('"', start) - start));
    }
  }
  return ids;
}

}  // namespace

// Builds the sources and the results side by side, so suite, test name and path agree in both.
// Without requirement files it still writes a results file, with no suites in it.
RepoSummary generate_test_tree(const fs::path& root, std::uint64_t seed) {
  Lcg rng(seed);
  Writer out;
  const std::vector<std::string> ids = activity_ids(root / ".vell" / "requirements");
  constexpr std::size_t kTestsPerFile = 25;
  std::string results = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites>\n";
  std::string source;
  std::size_t tests_in_file = 0;
  std::size_t file_number = 0;
  // Reads the current file_number, a hundred files to a folder: number 123 gives
  // tests/unit001/checks_00123_test.cc.
  auto file_path = [&] {
    return "tests/unit" + padded(file_number / 100, 3) + "/checks_" + padded(file_number, 5) +
           "_test.cc";
  };
  // Writes the collected tests as one file and closes the suite opened at its first test. The
  // number may advance only after the write, since file_path uses it. With nothing collected it
  // does nothing, so the last call adds no empty file when the tests fill the files exactly.
  auto flush = [&] {
    if (tests_in_file == 0) return;
    out.write(root / file_path(), "#include <gtest/gtest.h>\n\n#include \"checks.hpp\"\n\n" + source);
    results += "  </testsuite>\n";
    source.clear();
    tests_in_file = 0;
    ++file_number;
  };
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (rng.below(20) == 0) continue;  // checked by hand
    // About one activity in ten gets two tests, told apart by the _0 and _1 at the end of their
    // names.
    const std::size_t tests = rng.below(10) == 0 ? 2 : 1;
    for (std::size_t t = 0; t < tests; ++t) {
      if (tests_in_file == 0) {
        results += "  <testsuite name=\"Checks" + padded(file_number, 5) + "\">\n";
      }
      const std::string suite = "Checks" + padded(file_number, 5);
      const std::string name = "Case" + std::to_string(i) + "_" + std::to_string(t);
      source += "// " + words(rng, 6) + "\n// vell: verifies " + ids[i] + "\nTEST(" + suite +
                ", " + name + ") {\n  const auto value = checks::measure(" +
                std::to_string(rng.below(1000)) + ");\n  EXPECT_LE(value, " +
                std::to_string(rng.below(1000)) + ");\n}\n\n";
      // About one test in thirty has no result, though it stays in the source and counts towards
      // the file's 25.
      if (rng.below(30) != 0) {
        // Each test case must stay on one line with its attributes in this order: write_results in
        // the JUnit benchmark cuts the lines apart by text search. The tag is left open for the
        // next statement to end as failed or passed.
        results += "    <testcase classname=\"" + suite + "\" name=\"" + name + "\" file=\"" +
                   file_path() + "\" time=\"0.001\"";
        results += rng.below(50) == 0 ? "><failure message=\"limit exceeded\"/></testcase>\n"
                                      : "/>\n";
      }
      if (++tests_in_file == kTestsPerFile) flush();
    }
  }
  flush();
  out.write(root / "results.xml", results + "</testsuites>\n");
  return out.summary;
}

}  // namespace vell::bench
