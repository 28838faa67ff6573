#pragma once
// Paths shown to users relative to the repository root given on the command line.

#include <filesystem>

namespace vell::cli {

// Removes the root's leading components from `path`, compared component by component and
// without canonicalising; a path not under the root is returned whole.
std::filesystem::path relative_to_root(const std::filesystem::path& path,
                                       const std::filesystem::path& root);

}  // namespace vell::cli
