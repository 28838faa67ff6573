#include "repo_generator.hpp"

#include <array>
#include <cstdlib>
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

std::string padded(std::size_t number, std::size_t width) {
  std::string digits = std::to_string(number);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

std::string quoted_list(const std::vector<std::string>& items) {
  if (items.size() < 2) return items.empty() ? "[]" : "[\"" + items.front() + "\"]";
  std::string out = "[\n";
  for (const auto& item : items) out += "    \"" + item + "\",\n";
  return out + "]";
}

struct Writer {
  RepoSummary summary;
  void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    ++summary.files;
    summary.bytes += text.size();
  }
};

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

constexpr std::array<std::string_view, 3> kCategories = {"SYS", "SW", "HW"};
constexpr std::array<std::string_view, 5> kTypes = {"Functional", "Performance", "Interface",
                                                    "Constraint", "Design"};
constexpr std::array<std::string_view, 4> kPriorities = {"Critical", "High", "Medium", "Low"};

std::string stakeholder_id(std::size_t n) { return "STK-" + padded(n, 4); }
std::string need_id(std::size_t n) { return "NEED-" + padded(n, 4); }

}  // namespace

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
    for (std::size_t k = 0; k < 1 + rng.below(2) && shape.stakeholders > 0; ++k) {
      holders.push_back(stakeholder_id(1 + rng.below(shape.stakeholders)));
    }
    text += "stakeholders = " + quoted_list(holders) + "\n";
    text += "statement = \"The " + words(rng, 10) + ".\"\n";
    text += "rationale = \"" + words(rng, 8) + "\"\n\n";
    text += "[acceptance]\ncriteria = \"" + words(rng, 6) + "\"\nvalidated_by = \"QA\"\n";
    text += "validated_at = 2025-0" + std::to_string(1 + rng.below(9)) + "-1" +
            std::to_string(rng.below(10)) + "\n";
    out.write(vell / "needs" / (need_id(n) + ".toml"), text);
  }

  std::size_t sys_count = 0;
  for (std::size_t r = 1; r <= shape.requirements; ++r) {
    const std::string_view category = kCategories[r % 3 == 1 ? 0 : 1 + r % 2];
    const std::string id = "REQ-" + std::string(category) + "-" + padded(r, 5);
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
    if (category == "SYS") {
      ++sys_count;
      if (shape.needs > 0) {
        text += "satisfies = [\"" + need_id(1 + rng.below(shape.needs)) + "\"]\n";
      }
    } else if (sys_count > 0) {
      // Parents are SYS requirements written earlier: r' = 3k + 1.
      const std::size_t parent = 3 * rng.below(sys_count) + 1;
      text += "parents = [\"REQ-SYS-" + padded(parent, 5) + "\"]\n";
    }
    text += "related = []\n\n";
    text += "[[trace.external]]\ntype = \"issue\"\nref = \"TRK-" + std::to_string(r) + "\"\n\n";

    text += "[verification]\nmethod = \"Test\"\nlevel = \"";
    text += category == "SYS" ? "System" : "Unit";
    text += "\"\nphase = \"Development\"\nowner = \"qa\"\n";
    const std::size_t activities = 1 + rng.below(3);
    for (std::size_t a = 1; a <= activities; ++a) {
      text += "\n[[verification.activities]]\n";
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

void add_realistic_findings(const std::filesystem::path& root) {
  auto files = repository::collect_toml_files(root / ".vell" / "requirements");
  if (!files) std::exit(1);
  for (std::size_t i = 0; i < files->size(); ++i) {
    auto text = util::read_text_file((*files)[i]);
    if (!text) std::exit(1);
    if (i % 50 != 7) {
      const std::size_t start = text->find("\ncontent_hash = ");
      if (start != std::string::npos) text->erase(start + 1, text->find('\n', start + 1) - start);
    }
    if (i % 200 == 11) {
      const std::size_t at = text->find("priority = \"");
      if (at != std::string::npos) text->insert(at + 12, "Urgent");
    }
    std::ofstream((*files)[i], std::ios::binary | std::ios::trunc) << *text;
  }
}

}  // namespace vell::bench
