#pragma once
// The ignore files in force at one point of a directory walk, combined with git's
// precedence: a deeper directory's file wins over a shallower one's, then come the
// repository's exclude file and the global excludes file. ".ignore" files, which git does
// not read, win over all of those. Directories are pushed on the way down and popped on the
// way back up, so only the files along the current path are ever consulted.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/ignore_file.hpp"

namespace vell::util {

class IgnoreRules {
 public:
  /// Rules matched relative to the repository's work tree root: its info/exclude file and the
  /// global excludes file. Without a repository nothing of git applies.
  void set_repository(std::string root, IgnoreFile exclude, IgnoreFile global);

  /// Enters `dir` with its ".ignore" file and, inside a repository, its ".gitignore" file
  /// (empty when absent). `dir` lies below or at every directory pushed before.
  void push_directory(std::string dir, IgnoreFile dot_ignore, IgnoreFile gitignore);
  /// Leaves the directory pushed last.
  void pop_directory();

  /// The decision for `path`, an entry below the directories pushed, written in the same form
  /// as they are (joined with "/").
  IgnoreMatch match(std::string_view path, bool is_dir) const;

 private:
  struct Level {
    std::string dir;
    IgnoreFile dot_ignore;
    IgnoreFile gitignore;
  };

  std::vector<Level> levels_;
  bool in_repository_ = false;
  std::string repository_root_;
  IgnoreFile exclude_;
  IgnoreFile global_;
};

/// `path` relative to `dir` when it lies strictly below it (component-wise), else nothing.
std::optional<std::string_view> path_below(std::string_view path, std::string_view dir);

}  // namespace vell::util
