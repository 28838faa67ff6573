#pragma once
// The built-in agent skills, carried inside the program as a fixed table of files.

#include <span>
#include <string_view>
#include <vector>

namespace vell::cli::skills {

// One built-in file: "<skill>/<path inside the skill>" and its text.
struct Embedded {
  std::string_view path;
  std::string_view contents;
};

// The eight built-in files in their fixed order (each SKILL.md before its agent metadata).
std::span<const Embedded> builtin_files();

// The skill names, from the entries whose path ends in "/SKILL.md", in table order.
std::vector<std::string_view> skill_names();

// The entries that belong to the named skill, in table order.
std::vector<Embedded> files_of_skill(std::string_view name);

// The texts themselves, one function per skill file.
std::string_view vell_requirements_skill();
std::string_view vell_verification_skill();
std::string_view to_requirements_skill();
std::string_view requirements_review_skill();

}  // namespace vell::cli::skills
