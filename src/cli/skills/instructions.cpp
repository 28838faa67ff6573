/*
 * Chooses the instruction files and puts the managed block into each. `instruction_targets` only
 * picks paths; `install_instructions` takes one of them, computes the whole new text in memory and
 * writes it only when it differs. Running it again on an up-to-date file thus changes nothing.
 */
#include "cli/skills/instructions.hpp"

#include <cerrno>
#include <string>
#include <system_error>

#include "cli/file_write.hpp"
#include "util/read_file.hpp"
#include "util/managed_block.hpp"
#include "util/path.hpp"
#include "util/utf8.hpp"

namespace vell::cli::skills {
namespace fs = std::filesystem;
namespace {

bool is_plain_file(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

// CLAUDE.md that only imports AGENTS.md needs no block of its own.
bool imports_agents(const fs::path& claude) {
  auto text = util::read_text_file(claude);
  if (!text) return false;
  for (const std::string_view line : util::split_lines(*text)) {
    // The whole trimmed line must match; a mention within a sentence does not count.
    if (util::trim_whitespace(line) == "@AGENTS.md") return true;
  }
  return false;
}

}  // namespace

util::Expected<std::vector<fs::path>, CommandError> instruction_targets(
    const fs::path& root, const std::vector<fs::path>& named) {
  std::vector<fs::path> targets;
  if (!named.empty()) {
    for (const fs::path& path : named) {
      const std::string name = path.filename().native();
      // Only the last component is checked, so `docs/AGENTS.md` passes, and whether the file
      // exists plays no part. One bad name rejects the whole list.
      if ((name != "AGENTS.md" && name != "CLAUDE.md") || !util::is_valid_utf8(path.native())) {
        return util::unexpected(
            CommandError::usage("--instructions must name a CLAUDE.md or AGENTS.md file, not `" +
                                util::path_display(path) + "`"));
      }
      targets.push_back(root / path);
    }
    return targets;
  }
  const fs::path agents = root / "AGENTS.md";
  const fs::path claude = root / "CLAUDE.md";
  const bool has_agents = is_plain_file(agents);
  if (has_agents) targets.push_back(agents);
  // The import only helps when AGENTS.md is itself a target; without that file, CLAUDE.md needs
  // the block even if it has the import line.
  if (is_plain_file(claude) && !(has_agents && imports_agents(claude))) {
    targets.push_back(claude);
  }
  return targets;
}

util::Expected<Written, CommandError> install_instructions(const fs::path& root,
                                                           const fs::path& path, bool dry_run) {
  auto existing = util::read_text_file(path);
  bool missing = false;
  std::string current;
  if (existing) {
    current = std::move(*existing);
  } else if (existing.error().code == ENOENT) {
    // `current` stays empty, so the new text is built from nothing.
    missing = true;
  } else {
    return util::unexpected(CommandError::error(existing.error().message));
  }
  const std::string next =
      util::splice_managed(current, kInstructionsBegin, kInstructionsEnd, kInstructionsBody);
  const Action action = missing           ? Action::kCreated
                        : next == current ? Action::kUnchanged
                                          : Action::kUpdated;
  // Taken from the text before the splice, since afterwards the marker is there in either case.
  const bool appended = !missing && !util::has_marker_line(current, kInstructionsBegin);
  if (!dry_run && action != Action::kUnchanged) {
    if (auto saved = write_text_file(path, next); !saved) return util::unexpected(saved.error());
  }
  return Written{util::relative_to_root(path, root), action, std::nullopt, appended};
}

}  // namespace vell::cli::skills
