#include "core/git/tree_items.hpp"

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "core/git/blob_reader.hpp"
#include "core/git/tree_path.hpp"
#include "util/utf8.hpp"

namespace vell::git::detail {
namespace {

// The tree at `tree_path` below `root`, or null when nothing (or no directory) is there.
model::Result<Owned<git_tree>> subtree_at(git_repository* repository, const git_tree* root,
                                          const std::string& tree_path) {
  if (tree_path.empty()) {
    git_tree* copy = nullptr;
    const int code = git_tree_dup(&copy, const_cast<git_tree*>(root));
    if (code != 0) return util::unexpected(library_error(code));
    return Owned<git_tree>(copy);
  }
  git_tree_entry* raw_entry = nullptr;
  const int code = git_tree_entry_bypath(&raw_entry, root, tree_path.c_str());
  Owned<git_tree_entry> entry(raw_entry);
  if (code == GIT_ENOTFOUND) return Owned<git_tree>();
  if (code != 0) return util::unexpected(library_error(code));
  // A file where the directory should be holds no items either.
  if (git_tree_entry_type(entry.get()) != GIT_OBJECT_TREE) return Owned<git_tree>();
  git_tree* raw_tree = nullptr;
  const int lookup = git_tree_lookup(&raw_tree, repository, git_tree_entry_id(entry.get()));
  if (lookup != 0) return util::unexpected(library_error(lookup));
  return Owned<git_tree>(raw_tree);
}

}  // namespace

model::Result<void> walk_item_entries(
    git_repository* repository, const git_tree* tree, const std::filesystem::path& items_dir,
    const std::filesystem::path& work_dir,
    const std::function<model::Result<void>(std::string&&, const git_tree_entry*)>& visit) {
  auto top = subtree_at(repository, tree, tree_path_for(items_dir, work_dir));
  if (!top) return util::unexpected(std::move(top).error());
  if (*top == nullptr) return {};

  std::deque<std::pair<Owned<git_tree>, std::string>> pending;
  pending.emplace_back(std::move(*top), std::string());
  while (!pending.empty()) {
    auto [current, prefix] = std::move(pending.front());
    pending.pop_front();
    const std::size_t count = git_tree_entrycount(current.get());
    for (std::size_t i = 0; i < count; ++i) {
      const git_tree_entry* entry = git_tree_entry_byindex(current.get(), i);
      std::string path = prefix.empty() ? std::string() : prefix + "/";
      path += util::utf8_lossy(git_tree_entry_name(entry));
      const git_object_t type = git_tree_entry_type(entry);
      if (type == GIT_OBJECT_TREE) {
        git_tree* raw = nullptr;
        const int code = git_tree_lookup(&raw, repository, git_tree_entry_id(entry));
        if (code != 0) return util::unexpected(library_error(code));
        pending.emplace_back(Owned<git_tree>(raw), std::move(path));
        continue;
      }
      // Submodule entries name commits of another repository, not files.
      if (type != GIT_OBJECT_BLOB || !path.ends_with(".toml")) continue;
      if (auto visited = visit(std::move(path), entry); !visited) return visited;
    }
  }
  return {};
}

model::Result<void> read_items_from_tree(git_repository* repository, const git_tree* tree,
                                         const std::filesystem::path& items_dir,
                                         const std::filesystem::path& work_dir,
                                         std::string_view revision,
                                         const std::function<void(std::string_view)>& visit) {
  // Listed first, so that a partial clone can fetch every blob it lacks at once.
  std::vector<std::string> paths;
  std::vector<git_oid> ids;
  auto walked = walk_item_entries(
      repository, tree, items_dir, work_dir,
      [&](std::string&& path, const git_tree_entry* entry) -> model::Result<void> {
        paths.push_back(std::move(path));
        ids.push_back(*git_tree_entry_id(entry));
        return {};
      });
  if (!walked) return walked;
  const std::string dir_in_tree = tree_path_for(items_dir, work_dir);
  BlobReader blobs(repository, work_dir, revision, [&](std::size_t i) {
    return dir_in_tree.empty() ? paths[i] : dir_in_tree + "/" + paths[i];
  });
  for (std::size_t i = 0; i < ids.size(); ++i) {
    auto blob = blobs.read(ids, i);
    if (!blob) return util::unexpected(std::move(blob).error());
    const std::string_view text(static_cast<const char*>(git_blob_rawcontent(blob->get())),
                                static_cast<std::size_t>(git_blob_rawsize(blob->get())));
    if (util::is_valid_utf8(text)) visit(text);
  }
  return {};
}

}  // namespace vell::git::detail
