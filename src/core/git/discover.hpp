#pragma once
// Finding the repository that encloses a directory without starting the git library, whose
// start-up (its TLS set-up reads the system's certificates) costs more than loading a small
// project. Only the plain layout is recognised here: a work tree with a `.git` directory of
// its own, owned by this user, neither bare nor with a separate work tree configured.
// Anything else is left to the library's own discovery, and so is every search while one of
// the variables git reads to find a repository is set.

#include <filesystem>
#include <optional>

namespace vell::git::detail {

struct Discovered {
  enum class Kind {
    kNone,       // no repository up to where the library stops looking (a file-system change)
    kPlain,      // a `.git` directory: `work_dir` and `git_dir` are set
    kAskLibrary  // a layout this search does not decide
  };
  Kind kind = Kind::kNone;
  std::filesystem::path work_dir;  // the top of the work tree, symbolic links resolved
  std::filesystem::path git_dir;
};

Discovered discover(const std::filesystem::path& start);

/// git's own test of a git directory: a HEAD that is a symbolic ref into refs/ (a link
/// there, or a "ref:" line) or a commit id, and the objects and refs folders of its common
/// directory (its "commondir" file's, for a linked work tree's).
bool is_git_directory(const std::filesystem::path& dir);

/// The git directory a directory's ".git" entry `dot_git` makes it the work tree of, as git
/// decides whether a folder in a work tree holds a repository of its own: a git directory, or a
/// file whose "gitdir: " line names one (taken from the file's folder when relative). Nothing
/// for anything else (an empty folder, a file that names no repository), which git takes for
/// an ordinary folder. A file git cannot open or read counts as a repository, as it does for
/// git, and is returned as it is.
std::optional<std::filesystem::path> nested_repository(const std::filesystem::path& dot_git);

/// The common directory of the git directory `git_dir`: the one its "commondir" file names
/// (from `git_dir` when relative), else `git_dir` itself.
std::filesystem::path common_dir(const std::filesystem::path& git_dir);

}  // namespace vell::git::detail
