#pragma once
// Internal to the git module: reading the blobs of item files at a revision, in a partial
// clone too. A clone made with a blob filter holds only the blobs it checked out and leaves
// the rest with its promisor remote, from which git fetches them when asked; the library this
// module loads knows nothing of that. A blob the object database lacks is never taken as
// empty: the blobs one reading still wants and lacks are fetched through the git program in
// one run, or the reading fails naming the file, the revision and the partial clone.

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/git/libgit2.hpp"

namespace vell::git::detail {

class BlobReader {
 public:
  /// Reads for the item files of `revision` (as the user named it); `file_of(i)` is the path
  /// in the tree of the file whose blob is the i-th of the ids later passed to read().
  BlobReader(git_repository* repository, const std::filesystem::path& work_dir,
             std::string_view revision, std::function<std::string(std::size_t)> file_of);

  /// The blob `ids[i]`. When the object database lacks it, the blobs among `ids` from `i` on
  /// that it lacks are first fetched in one run of git; a reader fetches once.
  model::Result<Owned<git_blob>> read(std::span<const git_oid> ids, std::size_t i);

 private:
  model::VellError not_fetched(std::size_t i, std::string_view reason) const;

  git_repository* repository_;
  const std::filesystem::path& work_dir_;
  std::string_view revision_;
  std::function<std::string(std::size_t)> file_of_;
  std::vector<std::string> promisors_;  // the remotes of a partial clone; none for a full one
  bool fetched_ = false;
};

}  // namespace vell::git::detail
