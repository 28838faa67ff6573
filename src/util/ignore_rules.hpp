#pragma once
// The ignore files in force at one point of a directory walk, combined with git's
// precedence: a deeper directory's files win over a shallower one's (within one directory
// its ".ignore" over its ".gitignore"), then come the repository's exclude file and the
// global excludes file. Directories are pushed on the way down and popped on the way back
// up, so only the files along the current path are ever consulted. A copy shares the files
// of the directories pushed, so that a walk on several threads keeps one set per directory
// cheaply: its parent's copied, its own pushed.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/ignore_file.hpp"

namespace vell::util {

/// The repository-wide rules of a git work tree, matched relative to its root: the
/// repository's info/exclude file and the global excludes file.
struct IgnoreRepository {
  std::string root;
  IgnoreFile exclude;
  IgnoreFile global;
  /// git's core.ignorecase there: its ignore files match without regard to case.
  bool ignore_case = false;
};

class IgnoreRules {
 public:
  /// Enters `dir` with its ".ignore" file and its ".gitignore" file (empty when absent).
  /// `repository` is given when `dir` is the root of a git work tree: from there down, git's
  /// rules apply, and the ".gitignore" files of directories above it no longer do. `dir` lies
  /// below every directory pushed before.
  void push_directory(std::string dir, IgnoreFile dot_ignore, IgnoreFile gitignore,
                      std::optional<IgnoreRepository> repository = std::nullopt);
  /// Leaves the directory pushed last.
  void pop_directory();
  /// Whether some directory pushed is the root of a work tree.
  bool in_repository() const;
  /// Whether the innermost work tree's ignore files match without regard to case.
  bool ignore_case() const;

  /// The decision for `path`, an entry below the directories pushed, written in the same form
  /// as they are (joined with "/").
  IgnoreMatch match(std::string_view path, bool is_dir) const;

 private:
  struct Level {
    std::string dir;
    IgnoreFile dot_ignore;
    IgnoreFile gitignore;
    std::optional<IgnoreRepository> repository;
  };

  std::vector<std::shared_ptr<const Level>> levels_;
  std::vector<std::size_t> repository_levels_;  // indexes of the levels that start one
};

/// `path` relative to `dir` when it lies strictly below it (component-wise), else nothing.
std::optional<std::string_view> path_below(std::string_view path, std::string_view dir);

}  // namespace vell::util
