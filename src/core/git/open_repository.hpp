#pragma once
// Internal to the git module: finding and opening the repository that the git program would
// use, honouring the variables it reads to find one, and saying why a repository that is
// there cannot be opened. vell runs `git` itself for a few questions and for the baseline's
// commit; both must see one repository.

#include <filesystem>
#include <optional>
#include <string>

#include "core/git/libgit2.hpp"

namespace vell::git::detail {

/// The variables the git program reads to find a repository, as this process has them. The
/// paths are made absolute against the current directory, which is where git takes a
/// relative one from, so that they mean the same to a `git` run in another directory.
struct RepositoryVariables {
  std::optional<std::filesystem::path> git_dir;    // GIT_DIR
  std::optional<std::filesystem::path> work_tree;  // GIT_WORK_TREE
  bool common_dir = false;                         // GIT_COMMON_DIR
  std::optional<std::string> ceiling_dirs;         // GIT_CEILING_DIRECTORIES
  std::optional<std::string> across_filesystems;   // GIT_DISCOVERY_ACROSS_FILESYSTEM

  static RepositoryVariables from_environment();
  /// True when one of them is set: the quick search, which reads none, cannot decide.
  bool any() const;
  /// True when the repository or its work tree was named rather than found from the root:
  /// every `git` vell runs is then told both, so that it cannot find another.
  bool names_repository() const { return git_dir.has_value() || work_tree.has_value(); }
};

struct OpenedRepository {
  Owned<git_repository> repository;  // null when there is none, or it was refused
  std::filesystem::path git_dir;     // without a trailing "/"
  std::filesystem::path work_dir;    // the top of the work tree, without a trailing "/"
  std::string refusal;  // why a repository that is there cannot be opened; empty otherwise
};

/// The repository for a project at `start`, found or named as the git program would find it
/// from there. Needs the library loaded. A repository without a work tree is an error; one
/// that is there but cannot be opened is no error here but a `refusal`, so that only the
/// questions that need it fail.
model::Result<OpenedRepository> open_repository(const std::filesystem::path& start,
                                                const RepositoryVariables& variables);

/// The refusal for a repository at `git_dir` that the library would not open: its reason, and
/// for one owned by another user, the command that makes git and the library trust it.
std::string refusal_message(const std::filesystem::path& git_dir, int code,
                            const std::string& reason);

}  // namespace vell::git::detail
