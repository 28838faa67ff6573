#pragma once
// Finding the repository a project's hook belongs to, as git finds it for a commit there.

#include <filesystem>
#include <optional>

#include "cli/command_error.hpp"
#include "util/expected.hpp"

namespace vell::cli::hook {

// Where git keeps the hooks of the repository it would use for a project at `root`, and the
// top of that repository's work tree, where git runs them.
struct HookPlace {
  std::filesystem::path hooks_dir;
  std::filesystem::path top;
};

// The place for the canonical `root`: the repository found upwards from it as git finds one
// (a `.git` folder git would not take is passed over, a `.git` file followed to the folder it
// names), or the one GIT_DIR and GIT_WORK_TREE name; its hooks folder is the one every linked
// work tree shares. Nothing without a repository; a repository that is there but cannot be
// opened, or is bare, is an error that says why.
util::Expected<std::optional<HookPlace>, CommandError> hook_place(
    const std::filesystem::path& root);

// True while git runs this process as a hook of a commit: git hands its hooks the index the
// commit records in GIT_INDEX_FILE, so the item files judged then are the versions it holds.
bool judging_a_commit();

// True when `hook_place` finds a repository for the absolute `start` (or for its nearest
// folder that exists), or one that cannot be opened.
bool inside_git(const std::filesystem::path& start);

}  // namespace vell::cli::hook
