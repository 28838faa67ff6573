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

}  // namespace vell::git::detail
