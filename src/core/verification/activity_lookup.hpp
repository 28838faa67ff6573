#pragma once
// Finds a verification activity in the requirement files for the `verifies` decorator. The
// files are read as generic TOML, not loaded as a repository, so a file the full loader would
// reject can still serve. Errors are plain texts.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/verification/activity_info.hpp"
#include "util/expected.hpp"
#include "util/folder_boundary.hpp"

namespace vell::verification {

// The found activity, nothing when no file defines it, or an error text.
using ActivityLookup = util::Expected<std::optional<ActivityInfo>, std::string>;

// Walks up from the current directory to the nearest `.vell/config.toml` and searches the
// configured requirements directory, through the process's index of it.
ActivityLookup find_activity_from_current_dir(std::string_view activity_id);

// The requirements directory of the nearest configuration at or above `directory`, nothing
// when none is found up to the root, or the configuration's load error.
util::Expected<std::optional<std::filesystem::path>, std::string> find_requirements_dir_from(
    const std::filesystem::path& directory);

// The nearest of `directory` and its ancestors that holds a regular file `.vell/config.toml`.
std::optional<std::filesystem::path> find_project_from(const std::filesystem::path& directory);

// The requirements directory that the configuration of the project at `project` names, or the
// configuration's load error.
util::Expected<std::filesystem::path, std::string> configured_requirements_dir(
    const std::filesystem::path& project);

// Depth-first search in directory-listing order; stops at the first match or error. A
// directory reached twice (through a symbolic link loop, say) is searched only once. With
// `repository`, the directory and each link the search would follow fail it where they lead
// out of the repository (`link_refusal`), in the search's order.
ActivityLookup scan_dir_for_activity(const std::filesystem::path& directory,
                                     std::string_view activity_id,
                                     const util::FolderBoundary* repository = nullptr);

// The activity in one requirement file's text, or nothing; `path` fills the info and messages.
ActivityLookup find_activity_in_text(const std::filesystem::path& path, std::string_view text,
                                     std::string_view activity_id);

}  // namespace vell::verification
