#pragma once
// What the skills installation did, path by path, and its JSON and text forms.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/json_writer.hpp"
#include "util/name_table.hpp"

namespace vell::cli::skills {

enum class Action { kCreated, kUpdated, kUnchanged, kLinked, kSkippedModified };

// The JSON names of the actions.
inline constexpr util::NameEntry<Action> kActionNames[] = {
    {"created", Action::kCreated},
    {"updated", Action::kUpdated},
    {"unchanged", Action::kUnchanged},
    {"linked", Action::kLinked},
    {"skipped_modified", Action::kSkippedModified}};
static_assert(util::names_every_member(kActionNames, 5));

// "created", ..., "skipped_modified".
constexpr std::string_view action_name(Action action) {
  return util::name_of(kActionNames, action);
}

struct Written {
  std::filesystem::path path;  // relative to the repository root when under it
  Action action = Action::kUnchanged;
  std::optional<std::filesystem::path> link_target;  // only for a skill folder that is a link
  bool appended = false;  // instruction file that existed without the block (text form only)
};

struct Report {
  std::vector<std::filesystem::path> dirs;
  std::vector<Written> files;
  std::vector<Written> instructions;
  bool dry_run = false;
};

// Key order of the JSON forms: as declared, or sorted as in a generic JSON object.
enum class KeyOrder { kDeclared, kSorted };

// The object of one entry: path, action and, when present, link_target.
void write_json(util::JsonWriter& out, const Written& written,
                KeyOrder order = KeyOrder::kDeclared);
// The object of the report: dirs, files, instructions, dry_run.
void write_json(util::JsonWriter& out, const Report& report, KeyOrder order = KeyOrder::kDeclared);

// The text form: one line per skill file or link, the instruction files, the hint on kept files.
std::string format_report(const Report& report, bool styled);

}  // namespace vell::cli::skills
