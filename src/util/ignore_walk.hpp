#pragma once
// The directory walk with the ignore rules of a source tree applied: hidden entries are
// skipped unless an ignore file re-includes them, ".ignore" files are honoured everywhere and,
// inside a git work tree (a directory holding ".git" or ".jj", or one below it), ".gitignore"
// files, the repository's info/exclude file and the global excludes file too, with git's
// precedence; the ignore files of the directories above the start count as well, above the
// start as its ".." components resolve (root/../elsewhere is not in root's tree). Override
// globs come before all of that. Links are never followed, and a skipped directory is pruned
// before it is listed.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>

#include "util/directory_walk.hpp"
#include "util/ignore_file.hpp"

namespace vell::util {

struct IgnoreWalkOptions {
  /// Globs matched against paths relative to `override_base` (a path outside it whole,
  /// without its leading "/") before any ignore file: what a "!" glob matches is skipped (a
  /// directory is not entered), what a plain glob matches is kept whatever the ignore files
  /// say.
  IgnoreFile overrides;
  std::filesystem::path override_base;
  /// Names the global excludes file of the work tree rooted at the given directory, as the
  /// caller's git configuration says; nothing when there is none.
  std::function<std::optional<std::filesystem::path>(const std::filesystem::path&)>
      global_excludes_file;
  /// The threads directories are listed on, and their ignore files read, the calling thread
  /// counting as one: `visit` still runs on the calling thread, in the same order for any
  /// number, while `global_excludes_file` may be called on any of them.
  std::size_t threads = 1;
};

/// Calls `visit` for every entry below `start` that the rules keep, and for `start` itself
/// when it is not a directory (a start directory is always walked, whatever the rules say of
/// it). Directories that cannot be listed and ignore files that cannot be read are skipped
/// silently; a `start` that does not exist yields nothing.
void walk_ignoring(const std::filesystem::path& start, const IgnoreWalkOptions& options,
                   const std::function<void(const WalkEntry&)>& visit);

}  // namespace vell::util
