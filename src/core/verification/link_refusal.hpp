#pragma once
// The lookup reads only the repository's own files, as the command line does: a configuration,
// requirements folder or requirement file that a symbolic link inside the repository leads out
// of it fails the lookup with the command line's refusal, before anything there is read.

#include <filesystem>
#include <optional>
#include <string>

#include "util/directory_walk.hpp"
#include "util/folder_boundary.hpp"

namespace vell::verification {

// The error text where `path` leads out of `repository` through a link inside it, or cannot be
// followed (a loop of links); nothing where it stays inside, or lies outside as configured.
// `among_items` for a requirements folder or file, whose refusal may say to configure it.
std::optional<std::string> link_refusal(const util::FolderBoundary& repository,
                                        const std::filesystem::path& path,
                                        bool among_items = true);

// The same for the configured requirements folder, whose refusal says that naming where it
// lies in the configuration works.
std::optional<std::string> folder_link_refusal(const util::FolderBoundary& repository,
                                               const std::filesystem::path& folder);

// Whether a search follows the walked `entry` through its link, so that where it leads must
// be looked at first: a link that the search enters or reads (a `.toml` file, dangling or not).
// Entries that are no links lead nowhere else, and the search passes other links by.
bool followed_link(const util::WalkEntry& entry);

}  // namespace vell::verification
