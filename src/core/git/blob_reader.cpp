/*
 * Looks blobs up in the object database and, at the first miss, asks the promisor remotes for the
 * rest of the list before looking again. That fetch covers only the ids from the missing one on,
 * so a list should be read in ascending order.
 */
#include "core/git/blob_reader.hpp"

#include <utility>

#include "core/git/promisor_fetch.hpp"

namespace vell::git::detail {

// `work_dir` and the text behind `revision` are not copied, so both must outlive the reader.
BlobReader::BlobReader(git_repository* repository, const std::filesystem::path& work_dir,
                       std::string_view revision, std::function<std::string(std::size_t)> file_of)
    : repository_(repository),
      work_dir_(work_dir),
      revision_(revision),
      file_of_(std::move(file_of)) {}

model::Result<Owned<git_blob>> BlobReader::read(std::span<const git_oid> ids, std::size_t i) {
  git_blob* raw = nullptr;
  int code = git_blob_lookup(&raw, repository_, &ids[i]);
  if (code == GIT_ENOTFOUND) {
    if (!fetched_) {
      // Set before the attempt, so later misses do not start another fetch even when this one
      // fails.
      fetched_ = true;
      promisors_ = promisor_remotes(repository_);
      if (!promisors_.empty()) {
        const std::string failure =
            fetch_from_promisors(repository_, work_dir_, promisors_, ids.subspan(i));
        if (!failure.empty()) return util::unexpected(not_fetched(i, failure));
        code = git_blob_lookup(&raw, repository_, &ids[i]);
      }
    }
    // Either a fetch did not bring it, or the clone is complete and the object is lost.
    if (code == GIT_ENOTFOUND && !promisors_.empty()) {
      return util::unexpected(not_fetched(i, "its promisor remote did not send it"));
    }
  }
  Owned<git_blob> blob(raw);
  if (code != 0) return util::unexpected(library_error(code));
  return blob;
}

model::VellError BlobReader::not_fetched(std::size_t i, std::string_view reason) const {
  return not_in_partial_clone(file_of_(i) + " at `" + std::string(revision_) + "`", reason);
}

}  // namespace vell::git::detail
