// The commits in which one file's content changed.

#include <string>
#include <unordered_map>

#include "core/git/git_context.hpp"
#include "core/git/libgit2.hpp"
#include "core/git/tree_path.hpp"
#include "util/utf8.hpp"

namespace vell::git {

using detail::library_error;
using detail::Owned;

namespace {

std::string oid_key(const git_oid& oid) {
  return std::string(reinterpret_cast<const char*>(oid.id), GIT_OID_RAWSZ);
}

// What a commit's tree holds at the path: the blob id, nothing, or a failure code.
struct EntryLookup {
  int code = 0;  // 0, or the library's failure
  bool present = false;
  git_oid id{};
};

EntryLookup entry_in_tree(const git_tree* tree, const std::string& path) {
  git_tree_entry* raw = nullptr;
  const int code = git_tree_entry_bypath(&raw, tree, path.c_str());
  Owned<git_tree_entry> entry(raw);
  if (code == GIT_ENOTFOUND) return {};
  if (code != 0) return {code, false, {}};
  return {0, true, *git_tree_entry_id(entry.get())};
}

// Each commit is looked at once as itself and once as a parent of each child; remembering
// the answer halves the tree lookups of a long history.
class EntryCache {
 public:
  EntryCache(git_repository* repository, std::string path)
      : repository_(repository), path_(std::move(path)) {}

  EntryLookup of_tree(const git_oid& commit_id, const git_tree* tree) {
    auto lookup = entry_in_tree(tree, path_);
    if (lookup.code == 0) cache_.emplace(oid_key(commit_id), lookup);
    return lookup;
  }

  // A parent that cannot be read at any step counts as a failure, which the caller treats
  // as a change.
  EntryLookup of_commit(const git_oid& commit_id) {
    auto found = cache_.find(oid_key(commit_id));
    if (found != cache_.end()) return found->second;
    git_commit* raw_commit = nullptr;
    int code = git_commit_lookup(&raw_commit, repository_, &commit_id);
    Owned<git_commit> commit(raw_commit);
    if (code != 0) return {code, false, {}};
    git_tree* raw_tree = nullptr;
    code = git_commit_tree(&raw_tree, commit.get());
    Owned<git_tree> tree(raw_tree);
    if (code != 0) return {code, false, {}};
    return of_tree(commit_id, tree.get());
  }

 private:
  git_repository* repository_;
  std::string path_;
  std::unordered_map<std::string, EntryLookup> cache_;
};

CommitInfo describe(const git_commit* commit) {
  CommitInfo info{CommitHash(detail::oid_text(*git_commit_id(commit))), {}, {}, {}};
  if (const git_signature* author = git_commit_author(commit)) {
    info.author = util::utf8_lossy(author->name != nullptr ? author->name : "");
    info.timestamp = detail::utc_time(author->when.time);
  }
  const char* message = git_commit_message_raw(commit);
  info.message = util::utf8_lossy(message != nullptr ? message : "");
  return info;
}

}  // namespace

model::Result<std::vector<CommitInfo>> GitContext::requirement_history(
    const std::filesystem::path& file) const {
  auto repository = repo();
  if (!repository) return util::unexpected(std::move(repository).error());
  const std::string tree_path = detail::tree_path_for(file, work_dir_);

  std::vector<CommitInfo> history;
  git_oid head;
  if (git_reference_name_to_id(&head, *repository, "HEAD") != 0) return history;

  git_revwalk* raw_walk = nullptr;
  int code = git_revwalk_new(&raw_walk, *repository);
  Owned<git_revwalk> walk(raw_walk);
  // Time alone cannot order commits that share a second or were made on a clock set back;
  // children before their parents decides those, time orders the rest (git's date order).
  if (code == 0) code = git_revwalk_sorting(walk.get(), GIT_SORT_TOPOLOGICAL | GIT_SORT_TIME);
  if (code == 0) code = git_revwalk_push(walk.get(), &head);
  if (code != 0) return util::unexpected(library_error(code));

  EntryCache entries(*repository, tree_path);
  git_oid id;
  while ((code = git_revwalk_next(&id, walk.get())) == 0) {
    git_commit* raw_commit = nullptr;
    code = git_commit_lookup(&raw_commit, *repository, &id);
    Owned<git_commit> commit(raw_commit);
    if (code != 0) return util::unexpected(library_error(code));
    git_tree* raw_tree = nullptr;
    code = git_commit_tree(&raw_tree, commit.get());
    Owned<git_tree> tree(raw_tree);
    if (code != 0) return util::unexpected(library_error(code));

    const EntryLookup here = entries.of_tree(id, tree.get());
    if (here.code != 0) return util::unexpected(library_error(here.code));
    if (!here.present) continue;

    const unsigned parents = git_commit_parentcount(commit.get());
    bool changed = parents == 0;
    for (unsigned i = 0; i < parents && !changed; ++i) {
      const git_oid* parent_id = git_commit_parent_id(commit.get(), i);
      if (parent_id == nullptr) {
        changed = true;
        break;
      }
      // Only blob ids count: a change of file mode alone is no change of content.
      const EntryLookup there = entries.of_commit(*parent_id);
      changed = there.code != 0 || !there.present || !git_oid_equal(&there.id, &here.id);
    }
    if (changed) history.push_back(describe(commit.get()));
  }
  if (code != GIT_ITEROVER) return util::unexpected(library_error(code));
  return history;
}

}  // namespace vell::git
