/*
 * Reads the header of each built-in skill text and renders the result as JSON or as aligned text.
 * The header is cut out first and then searched line by line for each key, so this is no YAML
 * parser: a value ends with its line. A missing header or key gives an empty string and never an
 * error.
 */
#include "cli/skills/frontmatter.hpp"

#include "cli/output/style.hpp"
#include "cli/skills/builtin.hpp"
#include "util/utf8.hpp"

namespace vell::cli::skills {
namespace {

constexpr std::string_view kWhitespace = " \t\n\r\f\v";

std::string_view block_of(std::string_view text) {
  if (text.size() < 4 || !text.starts_with("---\n")) return {};
  const std::string_view rest = text.substr(4);
  // The search starts after the opening marker: `---\nname: x\n---\n` yields `name: x`, and
  // without a closing marker there is no block.
  const std::size_t close = rest.find("\n---");
  if (close == std::string_view::npos) return {};
  return rest.substr(0, close);
}

std::string value_of(std::string_view block, std::string_view key) {
  for (const std::string_view line : util::split_lines(block)) {
    // The key must open the line and be followed at once by a colon, so `name` matches neither
    // `names: x` nor an indented line.
    if (line.size() <= key.size() || !line.starts_with(key) || line[key.size()] != ':') continue;
    std::string_view value = line.substr(key.size() + 1);
    const std::size_t first = value.find_first_not_of(kWhitespace);
    if (first == std::string_view::npos) return {};
    value = value.substr(first, value.find_last_not_of(kWhitespace) - first + 1);
    while (!value.empty() && value.front() == '"') value.remove_prefix(1);
    while (!value.empty() && value.back() == '"') value.remove_suffix(1);
    return std::string(value);
  }
  return {};
}

}  // namespace

SkillInfo parse_frontmatter(std::string_view text) {
  const std::string_view block = block_of(text);
  return SkillInfo{value_of(block, "name"), value_of(block, "description"),
                   value_of(block, "disable-model-invocation") == "true"};
}

std::vector<SkillInfo> builtin_skill_infos() {
  std::vector<SkillInfo> infos;
  for (const Embedded& file : builtin_files()) {
    if (file.path.ends_with("/SKILL.md")) infos.push_back(parse_frontmatter(file.contents));
  }
  return infos;
}

void write_json(util::JsonWriter& out, const SkillInfo& info) {
  out.begin_object();
  out.entry("name", info.name);
  out.entry("description", info.description);
  out.key("user_invoked");
  out.boolean(info.user_invoked);
  out.end_object();
}

std::string format_skill_list(const std::vector<SkillInfo>& skills, bool styled) {
  constexpr std::size_t kNameWidth = 22;
  std::string text;
  for (const SkillInfo& skill : skills) {
    const std::string display = skill.user_invoked ? "/" + skill.name : skill.name;
    std::string padded = display;
    // Padding counts characters, not bytes, and comes before `paint` so that styling cannot upset
    // the column: `/to-requirements` has 16 characters and gets 6 spaces.
    const std::size_t width = util::count_characters(display);
    if (width < kNameWidth) padded.append(kNameWidth - width, ' ');
    text += "  ";
    text += paint(skill.user_invoked ? "user " : "model", Style{.dim = true}, styled);
    text += "  ";
    text += paint(padded, Style{.bold = true}, styled);
    text += " ";
    text += skill.description;
    text += "\n";
  }
  return text;
}

}  // namespace vell::cli::skills
