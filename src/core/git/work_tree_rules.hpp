#pragma once
// What git says of a folder of a source tree that holds ".git" or ".jj": whether it is the top
// of a work tree, and the rules git applies there beside the ".gitignore" files.

#include <filesystem>

#include "util/ignore_walk.hpp"

namespace vell::git {

/// The rules at `dir`, a folder that holds ".git" or ".jj": whether its ".git" names a
/// repository (as git decides it for a folder inside a work tree), that repository's
/// info/exclude file, and the global excludes file and core.ignorecase as git's configuration
/// gives them there. git reads the configuration itself, so that every source it reads counts:
/// the system, global and repository files with their includes, and the environment
/// (GIT_CONFIG_SYSTEM, GIT_CONFIG_GLOBAL, GIT_CONFIG_NOSYSTEM, GIT_CONFIG_COUNT with its keys
/// and values, GIT_CONFIG_PARAMETERS as `git -c` hands it on). The global excludes file is
/// core.excludesFile (its "~" expanded as git does, a relative path taken from `dir`, an empty
/// one meaning none) when it is set, else "git/ignore" under $XDG_CONFIG_HOME when that is set
/// and not empty, else "~/.config/git/ignore". Where git cannot be run, or refuses the
/// configuration, git's defaults stand. A `dir` whose ".git" names no repository gets the
/// configuration of no repository, and is not asked about at all without ".jj".
util::WorkTreeRules work_tree_rules(const std::filesystem::path& dir);

}  // namespace vell::git
