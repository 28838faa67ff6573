// Item files of a revision against the working tree: the tree is walked without reading a
// blob, and each working file is hashed the way the object database names its content, so an
// unchanged file costs a read of the working copy instead of inflating and parsing history.

#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "core/git/blob_reader.hpp"
#include "core/git/git_context.hpp"
#include "core/git/git_program.hpp"
#include "core/git/libgit2.hpp"
#include "core/git/promisor_fetch.hpp"
#include "core/git/tree_items.hpp"
#include "core/git/tree_path.hpp"
#include "util/parallel_for.hpp"
#include "util/path.hpp"
#include "util/read_file.hpp"
#include "util/utf8.hpp"

namespace vell::git {

using detail::library_error;
using detail::Owned;

namespace {

// Working files hashed per thread: reading one costs a few microseconds.
constexpr std::size_t kHashedPerThread = 256;

BlobId blob_id(const git_oid& oid) {
  BlobId id;
  std::memcpy(id.data(), oid.id, id.size());
  return id;
}

git_oid oid_of(const BlobId& id) {
  git_oid oid;
  std::memcpy(oid.id, id.data(), id.size());
  return oid;
}

// Whether the working file holds exactly the blob's bytes. A file that cannot be read, a
// directory or a FIFO among them, holds none.
bool same_bytes(const std::filesystem::path& file, const BlobId& blob) {
  auto bytes = util::read_file(file);
  if (!bytes) return false;
  git_oid oid;
  if (git_odb_hash(&oid, bytes->data(), bytes->size(), GIT_OBJECT_BLOB) != 0) return false;
  return blob_id(oid) == blob;
}

// The root tree of `commit`, which `named` names in errors; fetched first where a partial
// clone lacks it.
model::Result<Owned<git_tree>> commit_tree(const GitContext& context, git_repository* repository,
                                           const CommitHash& commit, std::string_view named) {
  auto tree_id = context.commit_oid_to_tree_id(commit);
  if (!tree_id) return util::unexpected(std::move(tree_id).error());
  return detail::read_root_tree(repository, context.work_dir(), *tree_id, named);
}

}  // namespace

model::Result<std::vector<ItemFileAtRevision>> GitContext::item_files_at_commit(
    const CommitHash& commit, const std::filesystem::path& items_dir,
    std::string_view revision) const {
  auto repository = repo();
  if (!repository) return util::unexpected(std::move(repository).error());
  const std::string named = revision.empty() ? commit.str() : std::string(revision);
  auto tree = commit_tree(*this, *repository, commit, named);
  if (!tree) return util::unexpected(std::move(tree).error());

  std::vector<ItemFileAtRevision> files;
  // Links are left to the full read: their blob holds the target's name, not its bytes.
  std::vector<bool> plain;
  auto walked = detail::walk_item_entries(
      *repository, tree->get(), items_dir, work_dir_, named,
      [&](std::string&& path, const git_tree_entry* entry) -> model::Result<void> {
        const git_filemode_t mode = git_tree_entry_filemode(entry);
        files.push_back({std::move(path), blob_id(*git_tree_entry_id(entry)), false});
        plain.push_back(mode == GIT_FILEMODE_BLOB || mode == GIT_FILEMODE_BLOB_EXECUTABLE);
        return {};
      });
  if (!walked) return util::unexpected(std::move(walked).error());

  // `items_dir / path`, joined as text: that is what the path object would hold.
  const std::string prefix = util::joined_prefix(items_dir);
  util::parallel_for(
      files.size(), util::thread_count_for(files.size(), kHashedPerThread), [&](std::size_t i) {
        ItemFileAtRevision& file = files[i];
        file.same_in_working_tree = plain[i] && same_bytes(prefix + file.path, file.blob);
      });
  return files;
}

model::Result<void> GitContext::fetch_trees(const CommitHash& commit,
                                            std::string_view revision) const {
  auto repository = repo();
  if (!repository) return util::unexpected(std::move(repository).error());
  auto tree = commit_tree(*this, *repository, commit, revision);
  if (!tree) return util::unexpected(std::move(tree).error());
  return {};
}

model::Result<std::vector<ItemFileAtRevision>> GitContext::item_files_in_index(
    const std::filesystem::path& items_dir) const {
  auto repository = repo();
  if (!repository) return util::unexpected(std::move(repository).error());
  const std::optional<std::string> dir = path_in_work_tree(items_dir);
  if (!dir) return std::vector<ItemFileAtRevision>{};  // outside the work tree: never committed
  // git reads the index, whatever its version or extensions, from GIT_INDEX_FILE when set;
  // the folder is taken literally, so that a name with `*` or `:` means itself.
  auto listed = detail::run_git(work_dir_, {"--literal-pathspecs", "ls-files", "--stage",
                                            "--full-name", "-z", "--", dir->empty() ? "." : *dir});
  if (!listed) return util::unexpected(std::move(listed).error());

  const std::string prefix = dir->empty() ? std::string() : *dir + "/";
  std::vector<ItemFileAtRevision> files;
  // One record per entry: mode, object id and stage separated by spaces, a tab, the path.
  std::string_view rest = *listed;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\0');
    const std::string_view record = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    const std::size_t tab = record.find('\t');
    if (tab == std::string_view::npos) continue;
    const std::string_view fields = record.substr(0, tab);
    const std::string_view path = record.substr(tab + 1);
    const std::size_t space = fields.find(' ');
    const std::size_t last_space = fields.rfind(' ');
    if (space == std::string_view::npos || last_space == space) continue;
    const std::string_view mode = fields.substr(0, space);
    const std::string_view id = fields.substr(space + 1, last_space - space - 1);
    // A link's blob holds the name of its target, a gitlink a commit of another repository;
    // an entry of a conflict (stage 1 to 3) cannot be committed.
    if ((mode != "100644" && mode != "100755") || fields.substr(last_space + 1) != "0") continue;
    if (!path.starts_with(prefix) || path.size() == prefix.size() || !path.ends_with(".toml")) {
      continue;
    }
    git_oid oid;
    if (const int code = git_oid_fromstrn(&oid, id.data(), id.size()); code != 0) {
      return util::unexpected(library_error(code));
    }
    files.push_back({util::utf8_lossy(path.substr(prefix.size())), blob_id(oid), false});
  }

  // `items_dir / path`, joined as text, as item_files_at_commit compares it.
  const std::string below = util::joined_prefix(items_dir);
  util::parallel_for(
      files.size(), util::thread_count_for(files.size(), kHashedPerThread), [&](std::size_t i) {
        files[i].same_in_working_tree = same_bytes(below + files[i].path, files[i].blob);
      });
  return files;
}

model::Result<std::vector<std::optional<std::string>>> GitContext::blob_texts(
    std::span<const ItemFileAtRevision* const> files, std::string_view revision,
    const std::filesystem::path& items_dir) const {
  auto repository = repo();
  if (!repository) return util::unexpected(std::move(repository).error());
  std::vector<git_oid> ids;
  ids.reserve(files.size());
  for (const ItemFileAtRevision* file : files) ids.push_back(oid_of(file->blob));
  const std::string dir_in_tree = detail::tree_path_for(items_dir, work_dir_);
  detail::BlobReader blobs(*repository, work_dir_, revision, [&](std::size_t i) {
    return dir_in_tree.empty() ? files[i]->path : dir_in_tree + "/" + files[i]->path;
  });
  std::vector<std::optional<std::string>> texts;
  texts.reserve(files.size());
  for (std::size_t i = 0; i < ids.size(); ++i) {
    auto blob = blobs.read(ids, i);
    if (!blob) return util::unexpected(std::move(blob).error());
    const std::string_view text(static_cast<const char*>(git_blob_rawcontent(blob->get())),
                                static_cast<std::size_t>(git_blob_rawsize(blob->get())));
    texts.push_back(util::is_valid_utf8(text) ? std::optional<std::string>(text) : std::nullopt);
  }
  return texts;
}

}  // namespace vell::git
