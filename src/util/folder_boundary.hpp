#pragma once
// Whether a path, followed through its symbolic links as the system would follow them, stays
// inside a folder. A link that is part of the folder's own contents and leads out of it lets
// whoever wrote the folder choose a file elsewhere; links outside the folder, on the way to it
// or beyond it, belong to the machine and are taken as they are.

#include <filesystem>
#include <optional>
#include <string>

#include "util/expected.hpp"
#include "util/file_error.hpp"

namespace vell::util {

// A symbolic link inside the folder through which a path leads out of it.
struct LinkOut {
  std::filesystem::path link;    // the link, relative to the folder
  std::filesystem::path target;  // where it leads, absolute, its own links resolved
};

class FolderBoundary {
 public:
  // The folder `top`, relative to the current directory unless absolute, resolved through its
  // links; a part that does not exist is taken as written. ELOOP for a loop of links.
  static Expected<FolderBoundary, FileError> of(const std::filesystem::path& top);

  // The link through which `path` (relative to the current directory unless absolute) leads
  // out of the folder: nothing when the path ends inside it, or reaches a place outside
  // without passing a link inside it (a path written to lead out, or one through links of the
  // machine). The path is followed component by component with lstat and readlink, so a link
  // among its folders counts as well as its last component, and a dangling link by where it
  // points; from the first part that does not exist on, the rest is taken as written. Named is
  // the last link inside the folder of a chain that leads out, with where it leads; else (a
  // link that stays inside but moves where a later ".." goes) the last link inside the folder
  // passed, with where the path ends. ELOOP after 40 links.
  Expected<std::optional<LinkOut>, FileError> link_out(const std::filesystem::path& path) const;

  // The folder, absolute and resolved.
  const std::string& top() const { return top_; }

 private:
  FolderBoundary(std::string cwd, std::string top) : cwd_(std::move(cwd)), top_(std::move(top)) {}

  std::string cwd_;  // where relative paths start, resolved
  std::string top_;
};

}  // namespace vell::util
