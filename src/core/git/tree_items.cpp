/*
 * Finds the ".toml" files below one directory of a git tree and hands their text to a callback.
 * subtree_at descends to the directory, walk_item_entries goes through it with a queue of folders,
 * and read_items_from_tree runs that walk to gather paths and ids before it reads the first blob.
 * A failed read at any stage ends the work and is returned, while an absent directory counts as
 * success.
 */
#include "core/git/tree_items.hpp"

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "core/git/blob_reader.hpp"
#include "core/git/promisor_fetch.hpp"
#include "core/git/tree_path.hpp"
#include "util/utf8.hpp"

namespace vell::git::detail {
namespace {

// The tree at `tree_path` below `root`, or null when nothing (or no directory) is there. Each
// folder on the way is read on its own, so that one a partial clone lacks is fetched rather than
// taken for absent; `what` names the folder in that failure.
model::Result<Owned<git_tree>> subtree_at(git_repository* repository,
                                          const std::filesystem::path& work_dir,
                                          const git_tree* root, const std::string& tree_path,
                                          std::string_view what) {
  // The caller keeps `root`, so the loop starts from a copy that `current` can own and replace.
  git_tree* copy = nullptr;
  if (const int code = git_tree_dup(&copy, const_cast<git_tree*>(root)); code != 0) {
    return util::unexpected(library_error(code));
  }
  Owned<git_tree> current(copy);
  for (const std::string_view name : util::split(tree_path, '/')) {
    // With an empty tree_path, the top of the work tree, no step is taken and the copy of the root
    // is the result.
    if (name.empty()) continue;
    const git_tree_entry* entry = git_tree_entry_byname(current.get(), std::string(name).c_str());
    // A file where the directory should be holds no items either.
    if (entry == nullptr || git_tree_entry_type(entry) != GIT_OBJECT_TREE) {
      return Owned<git_tree>();
    }
    // The entry belongs to `current`, so its id has to be used before `current` is replaced below.
    auto next = read_tree(repository, work_dir, *git_tree_entry_id(entry), what);
    if (!next) return util::unexpected(std::move(next).error());
    current = std::move(*next);
  }
  return current;
}

}  // namespace

model::Result<void> walk_item_entries(
    git_repository* repository, const git_tree* tree, const std::filesystem::path& items_dir,
    const std::filesystem::path& work_dir, std::string_view revision,
    const std::function<model::Result<void>(std::string&&, const git_tree_entry*)>& visit) {
  const std::string dir_in_tree = tree_path_for(items_dir, work_dir);
  // Words a folder for failure messages: "items" with "a/b" below it at HEAD~2 gives "items/a/b at
  // `HEAD~2`", and the top of the tree is shown as ".".
  const auto where = [&](const std::string& below) {
    std::string path = dir_in_tree;
    if (!below.empty()) path += (path.empty() ? "" : "/") + below;
    return (path.empty() ? std::string(".") : path) + " at `" + std::string(revision) + "`";
  };
  auto top = subtree_at(repository, work_dir, tree, dir_in_tree, where({}));
  if (!top) return util::unexpected(std::move(top).error());
  if (*top == nullptr) return {};

  // Taking from the front and adding at the back makes the walk breadth first: with a/x.toml and
  // b.toml, b.toml is visited before a/x.toml.
  std::deque<std::pair<Owned<git_tree>, std::string>> pending;
  pending.emplace_back(std::move(*top), std::string());
  while (!pending.empty()) {
    // Moved out before the pop, so that the tree outlives the entries borrowed from it in this
    // round.
    auto [current, prefix] = std::move(pending.front());
    pending.pop_front();
    const std::size_t count = git_tree_entrycount(current.get());
    for (std::size_t i = 0; i < count; ++i) {
      const git_tree_entry* entry = git_tree_entry_byindex(current.get(), i);
      std::string path = prefix.empty() ? std::string() : prefix + "/";
      path += util::utf8_lossy(git_tree_entry_name(entry));
      const git_object_t type = git_tree_entry_type(entry);
      if (type == GIT_OBJECT_TREE) {
        auto subtree = read_tree(repository, work_dir, *git_tree_entry_id(entry), where(path));
        if (!subtree) return util::unexpected(std::move(subtree).error());
        pending.emplace_back(std::move(*subtree), std::move(path));
        continue;
      }
      // Submodule entries name commits of another repository, not files.
      if (type != GIT_OBJECT_BLOB || !path.ends_with(".toml")) continue;
      // The entry is valid only during the call; a visitor that needs its id later has to copy it.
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
  // Runs parallel to `paths`: index i means the same file in both.
  std::vector<git_oid> ids;
  auto walked = walk_item_entries(
      repository, tree, items_dir, work_dir, revision,
      [&](std::string&& path, const git_tree_entry* entry) -> model::Result<void> {
        paths.push_back(std::move(path));
        ids.push_back(*git_tree_entry_id(entry));
        return {};
      });
  if (!walked) return walked;
  const std::string dir_in_tree = tree_path_for(items_dir, work_dir);
  // Gives the path from the top of the tree for an index, such as "items/a/x.toml" for "a/x.toml"
  // below "items". The lambda refers to `paths` and `dir_in_tree`, which therefore have to outlive
  // the reader.
  BlobReader blobs(repository, work_dir, revision, [&](std::size_t i) {
    return dir_in_tree.empty() ? paths[i] : dir_in_tree + "/" + paths[i];
  });
  for (std::size_t i = 0; i < ids.size(); ++i) {
    auto blob = blobs.read(ids, i);
    if (!blob) return util::unexpected(std::move(blob).error());
    // A view into the blob's own buffer, gone at the end of this round, so `visit` has to copy
    // what it keeps.
    const std::string_view text(static_cast<const char*>(git_blob_rawcontent(blob->get())),
                                static_cast<std::size_t>(git_blob_rawsize(blob->get())));
    if (util::is_valid_utf8(text)) visit(text);
  }
  return {};
}

}  // namespace vell::git::detail
