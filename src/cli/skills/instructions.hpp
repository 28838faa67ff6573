#pragma once
// The managed block that points agents at the skills from AGENTS.md and CLAUDE.md.

#include <filesystem>
#include <string_view>
#include <vector>

#include "cli/command_error.hpp"
#include "cli/skills/report.hpp"
#include "util/expected.hpp"

namespace vell::cli::skills {

inline constexpr std::string_view kInstructionsBegin =
    "<!-- BEGIN vell (managed by `vell skills install`) -->";
inline constexpr std::string_view kInstructionsEnd = "<!-- END vell -->";
inline constexpr std::string_view kInstructionsBody =
    "## Requirements (vell)\n\nRequirements, stakeholder needs and verification evidence live in "
    "`.vell/`, managed with the `vell` CLI. Before changing behaviour, read the governing "
    "requirement with `vell context <ID>`. Work is done when `vell lint` and `vell coverage "
    "--strict` both exit 0. Skills: `vell-requirements`, `vell-verification`, "
    "`/to-requirements`, `/requirements-review`.";

// The instruction files to update: the named ones (each must be an AGENTS.md or CLAUDE.md,
// else a usage error) resolved against the root, or else the ones present in the root.
util::Expected<std::vector<std::filesystem::path>, CommandError> instruction_targets(
    const std::filesystem::path& root, const std::vector<std::filesystem::path>& named);

// Splices the block into one instruction file (created when missing; its folder is not).
util::Expected<Written, CommandError> install_instructions(const std::filesystem::path& root,
                                                           const std::filesystem::path& path,
                                                           bool dry_run);

}  // namespace vell::cli::skills
