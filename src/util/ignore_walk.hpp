#pragma once
// The directory walk with the ignore rules of a source tree applied: hidden entries are
// skipped unless an ignore file re-includes them, ".ignore" files are honoured everywhere and,
// inside a git work tree (a directory whose ".git" names a repository, or that holds ".jj", or
// one below it), ".gitignore" files, the repository's info/exclude file and the global
// excludes file too, with git's precedence; the ignore files of the directories above the
// start count as well, above the start as its ".." components resolve (root/../elsewhere is
// not in root's tree). Override globs come before all of that. Links are never followed: a
// ".ignore" or ".gitignore" that is a link is no ignore file, as git refuses such a
// ".gitignore"; and a skipped directory is pruned before it is listed.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>

#include "util/directory_walk.hpp"
#include "util/ignore_file.hpp"

namespace vell::util {

/// What git says of a directory that holds ".git" or ".jj", for the rules below it.
struct WorkTreeRules {
  /// Its ".git" names a repository git would use, so the directory is the top of a work tree.
  /// Otherwise (an empty ".git" folder, a ".git" file that names no repository) it is an
  /// ordinary directory to git, and only a ".jj" folder makes it the top of a work tree.
  bool repository = false;
  /// The repository's info/exclude file; the global excludes file as git's configuration
  /// there names it. Either is read through links, as git reads them.
  std::optional<std::filesystem::path> exclude_file;
  std::optional<std::filesystem::path> global_excludes_file;
  /// core.ignorecase there: the ".gitignore" files of the work tree, its info/exclude and the
  /// global excludes file match without regard to case, as git's matcher folds it.
  bool ignore_case = false;
};

struct IgnoreWalkOptions {
  /// Globs matched against paths relative to `override_base` (a path outside it whole,
  /// without its leading "/") before any ignore file: what a "!" glob matches is skipped (a
  /// directory is not entered), what a plain glob matches is kept whatever the ignore files
  /// say.
  IgnoreFile overrides;
  std::filesystem::path override_base;
  /// What git says of a directory holding ".git" or ".jj" (asked only of those). Without it a
  /// ".git" entry makes a work tree without an exclude file or global rules.
  std::function<WorkTreeRules(const std::filesystem::path&)> work_tree;
  /// The threads directories are listed on, and their ignore files read, the calling thread
  /// counting as one: `visit` still runs on the calling thread, in the same order for any
  /// number, while `work_tree` may be called on any of them.
  std::size_t threads = 1;
};

/// Calls `visit` for every entry below `start` that the rules keep, and for `start` itself
/// when it is not a directory (a start directory is always walked, whatever the rules say of
/// it). Directories that cannot be listed and ignore files that cannot be read are skipped
/// silently; a `start` that does not exist yields nothing.
void walk_ignoring(const std::filesystem::path& start, const IgnoreWalkOptions& options,
                   const std::function<void(const WalkEntry&)>& visit);

}  // namespace vell::util
