#pragma once
// The metadata header of a SKILL.md and the listing built from it.

#include <string>
#include <string_view>
#include <vector>

#include "util/json_writer.hpp"

namespace vell::cli::skills {

struct SkillInfo {
  std::string name;
  std::string description;
  bool user_invoked = false;  // only the user may invoke it, the model may not
};

// Reads name, description and disable-model-invocation from the front matter; a text without
// a well-formed header yields empty values.
SkillInfo parse_frontmatter(std::string_view text);

// One entry per built-in skill, in table order.
std::vector<SkillInfo> builtin_skill_infos();

// The JSON object of one skill: name, description, user_invoked.
void write_json(util::JsonWriter& out, const SkillInfo& info);

// The text listing: one line per skill with who invokes it, its name and description.
std::string format_skill_list(const std::vector<SkillInfo>& skills, bool styled);

}  // namespace vell::cli::skills
