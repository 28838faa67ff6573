#pragma once
// The handle on the git repository that encloses a project, and every question the system
// asks of it: HEAD and the committer, items and differences at revisions, the history of a
// file, baselines and the files changed since a revision. Outside a repository only HEAD
// and the work directory are answered; every other question fails with one Git error.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/git/baseline.hpp"
#include "core/git/baseline_name.hpp"
#include "core/git/commit_hash.hpp"
#include "core/git/commit_info.hpp"
#include "core/git/item_files.hpp"
#include "core/git/item_reader.hpp"
#include "core/git/requirement_diff.hpp"
#include "core/git/tree_id.hpp"
#include "core/model/requirement.hpp"
#include "core/model/vell_error.hpp"
#include "util/parallel_for.hpp"
#include "util/process.hpp"

struct git_repository;

namespace vell::git {

/// What a sparse checkout leaves out of the work tree, as files_outside_checkout counts it.
struct OutsideCheckout {
  std::vector<std::size_t> counts;  // one for each path asked about
  bool cone = false;  // its patterns name folders (`git sparse-checkout add` takes folders)
};

class GitContext {
 public:
  /// Finds the repository at or above `path` as the git program would from there, or the
  /// one that GIT_DIR and GIT_WORK_TREE name; none found is no error. A bare repository is.
  static model::Result<GitContext> open(const std::filesystem::path& path);

  GitContext(GitContext&&) noexcept;
  GitContext& operator=(GitContext&&) noexcept;
  ~GitContext();

  /// The open repository; the refusal when one is there that cannot be opened, else the
  /// not-inside error naming the work directory.
  model::Result<git_repository*> repo() const;
  /// True when a repository was found.
  bool has_repository() const { return !git_dir_.empty(); }
  /// The top of the work tree, or the path given to open when there is no repository.
  const std::filesystem::path& work_dir() const { return work_dir_; }
  /// The repository's own folder (`.git`, or what GIT_DIR names), absolute; empty without a
  /// repository. With work_dir, where git itself finds the repository for this project.
  const std::filesystem::path& git_dir() const { return git_dir_; }
  /// The folder of what every linked work tree shares (the `commondir` a linked work tree's
  /// git folder names; else the git folder itself); absolute, links resolved. Empty without a
  /// repository.
  std::filesystem::path common_dir() const;
  /// The folder git runs this repository's hooks from when `core.hooksPath` does not move
  /// it: `hooks` in the common folder (a submodule's is its own git folder); absolute, links
  /// resolved. Empty without a repository.
  std::filesystem::path hooks_dir() const;
  /// Why a repository around the root cannot be opened (owned by another user, or GIT_DIR
  /// naming none); empty when it opened or there is none. What repo() fails with then.
  const std::string& refusal() const { return refusal_; }

  /// The commit HEAD names; nothing without a repository or when HEAD does not resolve.
  std::optional<CommitHash> head_commit() const;
  /// The name of the committer the git program would record: its variables first, then its
  /// configuration.
  model::Result<std::string> committer_name() const;

  /// Runs the git program in `working_dir` on this repository: where GIT_DIR or GIT_WORK_TREE
  /// chose it, git is given both as absolute paths, so that it finds the same repository from
  /// any directory. Once `cancel` is cancelled git is ended and the run fails with ECANCELED.
  util::Expected<util::ProcessOutput, util::ProcessStartError> run_git(
      const std::vector<std::string>& args, const std::filesystem::path& working_dir,
      const util::Cancel* cancel = nullptr) const;

  /// The root tree of the commit a revision names: baseline, branch, tag, remote branch,
  /// full reference name, HEAD or a revision expression naming one commit.
  model::Result<TreeId> resolve_ref_tree_id(std::string_view revision) const;
  /// The root tree of a commit.
  model::Result<TreeId> commit_oid_to_tree_id(const CommitHash& commit) const;
  /// The commit a revision names, resolved as resolve_ref_tree_id does.
  model::Result<CommitHash> resolve_commit(std::string_view revision) const;

  /// Every item file below `items_dir` at a revision that `read` accepts, in breadth-first
  /// order; a directory missing at that revision gives an empty list.
  template <class Item>
  model::Result<std::vector<Item>> items_at_ref(std::string_view revision,
                                                const std::filesystem::path& items_dir,
                                                const ItemReader<Item>& read) const {
    std::vector<Item> items;
    auto visited = visit_items_at_ref(revision, items_dir, [&](std::string_view text) {
      if (auto item = read(text)) items.push_back(std::move(*item));
    });
    if (!visited) return util::unexpected(std::move(visited).error());
    return items;
  }
  /// items_at_ref for requirements, with the loader's requirement reader.
  model::Result<std::vector<model::Requirement>> requirements_at_ref(
      std::string_view revision, const std::filesystem::path& items_dir) const;

  /// items_at_ref for needs, with the loader's need reader.
  model::Result<std::vector<model::Need>> needs_at_ref(
      std::string_view revision, const std::filesystem::path& items_dir) const;
  /// Every item file below `items_dir` in the tree of `commit`, in the order items_at_ref
  /// reads them, none of them read, each compared with the working-tree file at the same
  /// place (the working files read on up to the machine's cores). Trees a partial clone lacks
  /// are fetched; `revision`, the commit as the user named it, names them when that fails
  /// (the commit id when empty).
  model::Result<std::vector<ItemFileAtRevision>> item_files_at_commit(
      const CommitHash& commit, const std::filesystem::path& items_dir,
      std::string_view revision = {}) const;
  /// The same for the index the next commit records (the one GIT_INDEX_FILE names, as git
  /// hands it to its hooks, else the repository's own), as git lists it, in path order:
  /// regular files only, conflicted paths left out. read_item_files reads them too.
  model::Result<std::vector<ItemFileAtRevision>> item_files_in_index(
      const std::filesystem::path& items_dir) const;
  /// What `read` makes of each of `files` (listed by item_files_at_commit for `items_dir` at
  /// the commit `revision` names): nothing for a file it rejects or whose text is not UTF-8.
  /// The texts are parsed on up to the machine's cores, a bounded run of them at a time. In a
  /// partial clone the blobs it lacks are fetched through git, one run per bounded run.
  template <class Item>
  model::Result<std::vector<std::optional<Item>>> read_item_files(
      std::span<const ItemFileAtRevision* const> files, const ItemReader<Item>& read,
      std::string_view revision, const std::filesystem::path& items_dir) const {
    std::vector<std::optional<Item>> items(files.size());
    for (std::size_t begin = 0; begin < files.size(); begin += kFilesReadAtOnce) {
      const auto chunk = files.subspan(begin, std::min(kFilesReadAtOnce, files.size() - begin));
      auto texts = blob_texts(chunk, revision, items_dir);
      if (!texts) return util::unexpected(std::move(texts).error());
      util::parallel_for(chunk.size(), util::thread_count_for(chunk.size(), kFilesPerThread),
                         [&](std::size_t i) {
                           if ((*texts)[i]) items[begin + i] = read(*(*texts)[i]);
                         });
    }
    return items;
  }
  /// The text of each of `files` (listed as for read_item_files), read out of the object
  /// database; nothing where it is not UTF-8. Blobs a partial clone lacks are fetched.
  model::Result<std::vector<std::optional<std::string>>> blob_texts(
      std::span<const ItemFileAtRevision* const> files, std::string_view revision,
      const std::filesystem::path& items_dir) const;
  /// Requirements, needs and stakeholders of one revision, each kind keyed by identifier (a
  /// file later in breadth-first order wins over an earlier one with the same identifier).
  model::Result<ItemsAtRevision> all_items_at_ref(std::string_view revision,
                                                  const ItemDirectories& dirs) const;

  /// Compares the requirements below `requirements_dir` in two root trees.
  model::Result<RequirementDiff> diff_tree_ids(const TreeId& from_tree, const TreeId& to_tree,
                                               std::string from, std::string to,
                                               const std::filesystem::path& requirements_dir) const;
  /// Resolves both revisions and compares their requirements.
  model::Result<RequirementDiff> diff_refs(std::string_view from, std::string_view to,
                                           const std::filesystem::path& requirements_dir) const;

  /// The commits reachable from HEAD in which the file changed, newest first (git's date
  /// order). In a shallow clone the commits whose parents it lacks count as roots, and those
  /// that hold the file are named as where its history was cut short.
  model::Result<FileHistory> requirement_history(const std::filesystem::path& file) const;

  /// Every tag under "refs/tags/vell/", by date with undated ones first.
  model::Result<std::vector<Baseline>> baselines() const;
  /// Fails unless the baseline's tag is a valid, not yet existing reference; lets a caller
  /// refuse a baseline before it changes any file.
  model::Result<void> check_new_baseline(const BaselineName& name) const;
  /// Creates the annotated tag "vell/<name>" on HEAD with the committer as tagger.
  model::Result<void> create_baseline_tag(const BaselineName& name, std::string_view message) const;

  /// For each of `paths` (a file, or a folder and what is below it), how many files git tracks
  /// there that a sparse checkout left out of the work tree (marked skip-worktree in the index,
  /// and missing). Asks git only in a sparse checkout (`core.sparseCheckout`, with its patterns
  /// file and an index of a version that can hold the mark); all zero outside one.
  model::Result<OutsideCheckout> files_outside_checkout(
      std::span<const std::filesystem::path> paths) const;
  /// `path` relative to the top of the work tree, components joined by "/"; nothing without a
  /// repository or for a path outside the work tree.
  std::optional<std::string> path_in_work_tree(const std::filesystem::path& path) const;

  /// Paths that differ between a revision and the working tree, plus untracked files that
  /// are not ignored; sorted, without duplicates, relative to the repository root given to
  /// open (paths outside it are left out).
  model::Result<std::vector<std::string>> changed_files_since(std::string_view revision) const;
  /// The same for a revision already resolved to `commit` by resolve_commit; calls no
  /// function of the git library, so it may run beside another question on another thread.
  /// In a partial clone without trees, fetch_trees(commit) first spares git a fetch of its own.
  model::Result<std::vector<std::string>> changed_files_since_commit(
      std::string_view revision, const CommitHash& commit) const;
  /// Makes sure the object database holds the tree of `commit` and the trees below it: a
  /// partial clone made without trees fetches them, or fails naming `revision` (the commit as
  /// the user named it) and the partial clone.
  model::Result<void> fetch_trees(const CommitHash& commit, std::string_view revision) const;

 private:
  struct RepositoryFree {
    void operator()(git_repository* repository) const;
  };

  GitContext(std::unique_ptr<git_repository, RepositoryFree> repository,
             std::filesystem::path git_dir, std::filesystem::path work_dir,
             std::filesystem::path root);

  /// The identity `git commit` would record as committer, as `git var` reports it.
  struct Committer {
    std::string name;  // raw bytes
    std::string email;
    std::int64_t time = 0;   // seconds since the epoch
    int offset_minutes = 0;  // east of UTC
  };
  model::Result<Committer> committer() const;

  /// The repository, opened on first use: loading a set finds the repository without the
  /// library, whose start-up most commands never need. Nothing when none was found.
  git_repository* opened() const;

  /// changed_files_since for what git is to compare with: a commit id, or a revision
  /// that does not start with "-".
  model::Result<std::vector<std::string>> changed_files_against(const std::string& target) const;

  // Texts held at once by read_item_files, and how many a thread is worth.
  static constexpr std::size_t kFilesReadAtOnce = 4096;
  static constexpr std::size_t kFilesPerThread = 64;

  model::Result<void> visit_items_at_ref(std::string_view revision,
                                         const std::filesystem::path& items_dir,
                                         const std::function<void(std::string_view)>& visit) const;

  mutable std::unique_ptr<git_repository, RepositoryFree> repository_;
  std::filesystem::path git_dir_;  // empty without a repository
  std::filesystem::path work_dir_;
  std::filesystem::path root_;  // the path given to open, unchanged
  std::string refusal_;         // see refusal()
  bool named_ = false;          // chosen by GIT_DIR or GIT_WORK_TREE: run_git passes them on
};

}  // namespace vell::git
