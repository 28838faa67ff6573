/*
 * Holds the built-in skills as one table of path and text pairs and answers lookups by comparing
 * path strings. No separate list of skills exists: a skill is whatever stands before `/SKILL.md`
 * in an entry, and its files are the entries under that prefix. A new skill therefore needs only
 * its table rows to show up in both lookups.
 */
#include "cli/skills/builtin.hpp"

#include <array>

namespace vell::cli::skills {
namespace {

constexpr std::string_view kSkillSuffix = "/SKILL.md";

constexpr std::string_view kVellRequirementsAgent =
    "interface:\n"
    "  display_name: \"vell: Requirements\"\n"
    "  short_description: \"Read and write requirements, needs and stakeholders in .vell/\"\n";

constexpr std::string_view kVellVerificationAgent =
    "interface:\n"
    "  display_name: \"vell: Verification\"\n"
    "  short_description: \"Link tests to requirements and record evidence\"\n";

constexpr std::string_view kToRequirementsAgent =
    "interface:\n"
    "  display_name: \"To Requirements\"\n"
    "  short_description: \"Turn a conversation or spec into needs and requirements\"\n"
    "policy:\n"
    "  allow_implicit_invocation: false\n";

constexpr std::string_view kRequirementsReviewAgent =
    "interface:\n"
    "  display_name: \"Requirements Review\"\n"
    "  short_description: \"Review a diff against the requirements it touches\"\n"
    "policy:\n"
    "  allow_implicit_invocation: false\n";

}  // namespace

// The array's size must follow its rows: too many rows fail to compile, but too few leave empty
// entries without an error.
std::span<const Embedded> builtin_files() {
  // Built on first use: the skill texts live in their own translation units.
  static const std::array<Embedded, 8> kFiles = {{
      {"vell-requirements/SKILL.md", vell_requirements_skill()},
      {"vell-requirements/agents/openai.yaml", kVellRequirementsAgent},
      {"vell-verification/SKILL.md", vell_verification_skill()},
      {"vell-verification/agents/openai.yaml", kVellVerificationAgent},
      {"to-requirements/SKILL.md", to_requirements_skill()},
      {"to-requirements/agents/openai.yaml", kToRequirementsAgent},
      {"requirements-review/SKILL.md", requirements_review_skill()},
      {"requirements-review/agents/openai.yaml", kRequirementsReviewAgent},
  }};
  return kFiles;
}

std::vector<std::string_view> skill_names() {
  std::vector<std::string_view> names;
  for (const Embedded& file : builtin_files()) {
    if (file.path.size() > kSkillSuffix.size() && file.path.ends_with(kSkillSuffix)) {
      // `vell-requirements/SKILL.md` has 26 characters; dropping the suffix's 9 leaves the 17 of
      // `vell-requirements`.
      names.push_back(file.path.substr(0, file.path.size() - kSkillSuffix.size()));
    }
  }
  return names;
}

std::vector<Embedded> files_of_skill(std::string_view name) {
  std::vector<Embedded> files;
  for (const Embedded& file : builtin_files()) {
    // The length test keeps the index below in range, and the slash test stops `to` from matching
    // `to-requirements/SKILL.md`.
    if (file.path.size() > name.size() && file.path.starts_with(name) &&
        file.path[name.size()] == '/') {
      files.push_back(file);
    }
  }
  return files;
}

}  // namespace vell::cli::skills
