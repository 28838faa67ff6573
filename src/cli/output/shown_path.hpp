#pragma once
// Paths as commands show them: relative to the repository root given on the command line
// when they lie under it (so "./" disappears with the default root), else whole.

#include <filesystem>
#include <span>

#include "core/model/diagnostic.hpp"

namespace vell::cli {

// The path relative to `repo_root` when it lies under it, compared component by component.
std::filesystem::path shown_path(const std::filesystem::path& path,
                                 const std::filesystem::path& repo_root);

// Replaces the path of every located finding by its shown path, keeping line and column.
void show_paths(std::span<model::Diagnostic> diagnostics, const std::filesystem::path& repo_root);

}  // namespace vell::cli
