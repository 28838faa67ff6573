#pragma once
// The files a command writes of its own accord outside a loaded set (export's default file,
// the skills and their manifest, the instruction files found in the root, what `init` writes)
// are the repository's: one that a symbolic link inside the repository leads out of it is
// refused before anything is written.

#include <filesystem>
#include <span>

#include "cli/command_error.hpp"
#include "util/expected.hpp"

namespace vell::git {
class GitContext;
}

namespace vell::cli {

// The error naming the first of `paths` that a link inside the repository of the project at
// `root` leads out of it (or into git's own folders); the repository's top is that of `git`'s
// work tree when the root lies in it, else the root.
util::Expected<void, CommandError> refuse_links_out(const std::filesystem::path& root,
                                                    const git::GitContext& git,
                                                    std::span<const std::filesystem::path> paths);

// The same for a project that was not loaded: the work tree is the one git finds from the
// root, as loading finds it.
util::Expected<void, CommandError> refuse_links_out(const std::filesystem::path& root,
                                                    std::span<const std::filesystem::path> paths);

}  // namespace vell::cli
