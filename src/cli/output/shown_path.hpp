#pragma once
// Paths as commands show them: relative to the repository root given on the command line
// when they lie under it (so "./" disappears with the default root), else whole.

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "core/model/diagnostic.hpp"

namespace vell::cli {

// The path relative to `repo_root` when it lies under it, compared component by component.
std::filesystem::path shown_path(const std::filesystem::path& path,
                                 const std::filesystem::path& repo_root);

// `text` with each path that starts with `root` (the root a run works on, made absolute)
// starting with `given` instead (the root as the command line gave it), so that a message
// names the root as the user did. `root` counts only as a whole: neither within a longer name
// nor as the start of one.
std::string with_root_as_given(std::string_view text, std::string_view root,
                               std::string_view given);

// Has every finding's message name the root as the command line gave it, where it names a file
// of the repository (a duplicate's message names the file that came first).
void show_root_in_messages(std::span<model::Diagnostic> diagnostics,
                           const std::filesystem::path& root, const std::filesystem::path& given);

// Replaces the path of every located finding by its shown path, keeping line and column.
void show_paths(std::span<model::Diagnostic> diagnostics, const std::filesystem::path& repo_root);

}  // namespace vell::cli
