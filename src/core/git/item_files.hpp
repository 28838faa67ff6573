#pragma once
// The item files of a revision told apart from the working tree by their bytes alone, so that
// a comparison of a revision with the working tree reads out of history only the files that
// differ.

#include <array>
#include <string>

namespace vell::git {

/// The id of a file's content in the object database (the raw bytes of a SHA-1).
using BlobId = std::array<unsigned char, 20>;

/// One item file of a revision, not read.
struct ItemFileAtRevision {
  std::string path;  // below the items directory, components joined by "/"
  BlobId blob{};
  // A plain file (not a link) whose bytes the working-tree file at the same place below the
  // items directory holds exactly, as the file reads now.
  bool same_in_working_tree = false;
};

}  // namespace vell::git
