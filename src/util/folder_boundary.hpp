#pragma once
// Whether a path, followed through its symbolic links as the system would follow them, stays
// inside a folder. A link that is part of the folder's own contents and leads out of it lets
// whoever wrote the folder choose a file elsewhere; links outside the folder, on the way to it
// or beyond it, belong to the machine and are taken as they are. Parts of the folder that
// belong to another program (a repository's git folder, which its author cannot write) can
// be kept out: they count as outside, and so do their links.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "util/expected.hpp"
#include "util/file_error.hpp"

namespace vell::util {

// A symbolic link inside the folder through which a path leads out of it.
struct LinkOut {
  std::filesystem::path link;    // the link, relative to the folder
  std::filesystem::path target;  // where it leads, absolute, its own links resolved
};

// What lies below the folder and yet counts as outside it.
struct KeptOut {
  // Folders (and files), each relative to the current directory unless absolute, resolved
  // through their links as the folder is.
  std::vector<std::filesystem::path> folders;
  // A name: whatever is so named below the folder, and all below it; empty for none.
  std::string name;
};

namespace detail {

// What a boundary holds: places are absolute texts without a trailing "/", "/" itself aside.
struct BoundaryExtent {
  std::string top;
  std::vector<std::string> kept_out;           // resolved, those not holding the top
  std::vector<std::string> kept_out_anywhere;  // resolved, all of them
  std::string kept_out_name;

  bool holds(const std::string& at) const;
};

}  // namespace detail

class FolderBoundary {
 public:
  // The folder `top`, relative to the current directory unless absolute, resolved through its
  // links, without what `kept_out` names; a part that does not exist is taken as written.
  // ELOOP for a loop of links.
  static Expected<FolderBoundary, FileError> of(const std::filesystem::path& top,
                                                const KeptOut& kept_out = {});

  // The link through which `path` (relative to the current directory unless absolute) leads
  // out of the folder: nothing when the path ends inside it, or reaches a place outside
  // without passing a link inside it (a path written to lead out, or into a part kept out, or
  // one through links of the machine). The path is followed component by component with lstat
  // and readlink, so a link among its folders counts as well as its last component, and a
  // dangling link by where it points; from the first part that does not exist on, the rest is
  // taken as written. Named is the last link inside the folder of a chain that leads out, with
  // where it leads; else (a link that stays inside but moves where a later ".." goes) the last
  // link inside the folder passed, with where the path ends. ELOOP after 40 links.
  Expected<std::optional<LinkOut>, FileError> link_out(const std::filesystem::path& path) const;

  // True when the absolute, resolved `at` lies in a part kept out, wherever that is: in one of
  // the folders, or in anything of the name (which `link_out` looks for below the folder only).
  bool kept_out(const std::filesystem::path& at) const;

  // The folder, absolute and resolved.
  const std::string& top() const { return extent_.top; }

 private:
  using Extent = detail::BoundaryExtent;

  FolderBoundary(std::string cwd, Extent extent)
      : cwd_(std::move(cwd)), extent_(std::move(extent)) {}

  std::string cwd_;  // where relative paths start, resolved
  Extent extent_;
};

}  // namespace vell::util
