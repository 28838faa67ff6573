#pragma once
// Installing the built-in skills into one skills folder.

#include <filesystem>
#include <optional>
#include <vector>

#include "cli/command_error.hpp"
#include "cli/skills/report.hpp"
#include "util/expected.hpp"

namespace vell::cli::skills {

// Writes the skills into `root`/`folder`, keeping files edited since the last install unless
// `force`, and records one entry per path. With `link_folder` (".agents/skills"), a skill whose
// folder does not exist yet becomes a symbolic link into that folder instead.
// Every file copy_skills may read or write in `root`/`folder`: its manifest and the
// destination of each built-in file.
std::vector<std::filesystem::path> skill_files(const std::filesystem::path& root,
                                               const std::filesystem::path& folder);

util::Expected<void, CommandError> copy_skills(
    const std::filesystem::path& root, const std::filesystem::path& folder,
    const std::optional<std::filesystem::path>& link_folder, bool force, bool dry_run,
    std::vector<Written>& written);

}  // namespace vell::cli::skills
