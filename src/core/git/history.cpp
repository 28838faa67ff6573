// The commits in which one file's content changed.
//
// The walk is this module's own rather than the library's: the library reads the parents of
// every commit it meets and so fails at the edge of a shallow clone, where git treats the
// commits listed in the `shallow` file as roots. Commits are collected once from HEAD, then
// ordered as git's date order does: no commit before all of its children, otherwise the
// newest committer time first, ties in the order the commits became ready. A partial clone
// made without trees (`--filter=tree:0`) lacks those of every commit but the ones it checked
// out: the walk notes them, and they are fetched together once it ends.

#include <cstdint>
#include <optional>
#include <queue>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/git/git_context.hpp"
#include "core/git/libgit2.hpp"
#include "core/git/promisor_fetch.hpp"
#include "core/git/shallow.hpp"
#include "core/git/tree_path.hpp"
#include "util/utf8.hpp"

namespace vell::git {

using detail::library_error;
using detail::oid_key;
using detail::Owned;

namespace {

// What a commit's tree holds at the path: the blob id or nothing.
struct Entry {
  bool present = false;
  git_oid id{};
};

// One commit reachable from HEAD.
struct Node {
  git_oid id{};
  std::int64_t time = 0;             // committer time, which orders the walk
  std::vector<std::size_t> parents;  // places in the node list; none past a shallow boundary
  std::size_t waiting_children = 0;  // children not yet placed, while ordering
  git_oid tree{};                    // its root tree
  Entry entry;
  bool boundary = false;  // a shallow clone holds none of its parents
};

// What a commit's tree holds at the path; nothing when the object database lacks the tree or a
// folder on the way, as a partial clone may.
model::Result<std::optional<Entry>> entry_at(git_repository* repository, const git_oid& tree_id,
                                             const std::string& path) {
  git_tree* raw_tree = nullptr;
  int code = git_tree_lookup(&raw_tree, repository, &tree_id);
  Owned<git_tree> tree(raw_tree);
  if (detail::object_missing(code)) return std::optional<Entry>();
  if (code != 0) return util::unexpected(library_error(code));
  git_tree_entry* raw = nullptr;
  code = git_tree_entry_bypath(&raw, tree.get(), path.c_str());
  Owned<git_tree_entry> entry(raw);
  if (detail::object_missing(code)) return std::optional<Entry>();
  if (code == GIT_ENOTFOUND) return std::optional<Entry>(Entry{});
  if (code != 0) return util::unexpected(library_error(code));
  return std::optional<Entry>(Entry{true, *git_tree_entry_id(entry.get())});
}

model::Result<Owned<git_commit>> lookup_commit(git_repository* repository, const git_oid& id) {
  git_commit* raw = nullptr;
  const int code = git_commit_lookup(&raw, repository, &id);
  Owned<git_commit> commit(raw);
  if (code != 0) return util::unexpected(library_error(code));
  return commit;
}

// The entries at the path of the commits whose trees the object database lacks, once the trees
// are fetched from a partial clone's promisor remotes, all in one run of git.
model::Result<void> fill_missing_entries(git_repository* repository,
                                         const std::filesystem::path& work_dir,
                                         const std::string& path, std::vector<Node>& nodes,
                                         const std::vector<std::size_t>& missing) {
  const std::vector<std::string> promisors = detail::promisor_remotes(repository);
  if (promisors.empty()) {
    // A complete clone that lacks an object is damaged; nothing can be fetched.
    return util::unexpected(detail::git_failure(
        "the history of " + path + " cannot be read: the object database lacks part of the tree " +
        "of commit " + detail::oid_text(nodes[missing.front()].id)));
  }
  std::vector<git_oid> trees;
  trees.reserve(missing.size());
  for (const std::size_t at : missing) trees.push_back(nodes[at].tree);
  const std::string failure = detail::fetch_from_promisors(repository, work_dir, promisors, trees);
  const std::string what = "the history of " + path;
  if (!failure.empty()) return util::unexpected(detail::not_in_partial_clone(what, failure));
  for (const std::size_t at : missing) {
    auto entry = entry_at(repository, nodes[at].tree, path);
    if (!entry) return util::unexpected(std::move(entry).error());
    if (!*entry) {
      return util::unexpected(
          detail::not_in_partial_clone(what, "its promisor remote did not send it"));
    }
    nodes[at].entry = **entry;
  }
  return {};
}

// Every commit reachable from `head`, each read once: its parents, time and entry at the path.
model::Result<std::vector<Node>> collect(git_repository* repository,
                                         const std::filesystem::path& work_dir, const git_oid& head,
                                         const std::string& path) {
  const auto boundary = detail::shallow_boundary(repository);
  std::vector<Node> nodes;
  std::unordered_map<std::string, std::size_t> place;
  std::vector<std::size_t> pending;
  std::vector<std::size_t> missing;  // nodes whose tree a partial clone lacks
  const auto intern = [&](const git_oid& id) {
    const auto [found, added] = place.emplace(oid_key(id), nodes.size());
    if (added) {
      Node node;
      node.id = id;
      nodes.push_back(std::move(node));
      pending.push_back(found->second);
    }
    return found->second;
  };
  intern(head);
  while (!pending.empty()) {
    const std::size_t at = pending.back();
    pending.pop_back();
    auto commit = lookup_commit(repository, nodes[at].id);
    if (!commit) return util::unexpected(std::move(commit).error());
    const git_oid tree = *git_commit_tree_id(commit->get());
    auto entry = entry_at(repository, tree, path);
    if (!entry) return util::unexpected(std::move(entry).error());

    const git_signature* committer = git_commit_committer(commit->get());
    std::vector<std::size_t> parents;
    const bool is_boundary = boundary.contains(oid_key(nodes[at].id));
    if (!is_boundary) {
      const unsigned count = git_commit_parentcount(commit->get());
      for (unsigned i = 0; i < count; ++i) {
        if (const git_oid* parent = git_commit_parent_id(commit->get(), i)) {
          parents.push_back(intern(*parent));
        }
      }
    }
    Node& node = nodes[at];  // interning may have moved it
    node.time = committer != nullptr ? committer->when.time : 0;
    node.parents = std::move(parents);
    node.tree = tree;
    node.boundary = is_boundary;
    if (*entry) {
      node.entry = **entry;
    } else {
      missing.push_back(at);
    }
  }
  if (!missing.empty()) {
    if (auto filled = fill_missing_entries(repository, work_dir, path, nodes, missing); !filled) {
      return util::unexpected(std::move(filled).error());
    }
  }
  return nodes;
}

// The places of `nodes` in date order, starting at the first (HEAD).
std::vector<std::size_t> date_order(std::vector<Node>& nodes) {
  for (const Node& node : nodes) {
    for (std::size_t parent : node.parents) ++nodes[parent].waiting_children;
  }
  struct Ready {
    std::int64_t time;
    std::uint64_t sequence;
    std::size_t at;
    // The priority queue puts the greatest first: the newest, then the earliest ready.
    bool operator<(const Ready& other) const {
      if (time != other.time) return time < other.time;
      return sequence > other.sequence;
    }
  };
  std::priority_queue<Ready> ready;
  std::uint64_t sequence = 0;
  ready.push({nodes[0].time, sequence++, 0});
  std::vector<std::size_t> order;
  order.reserve(nodes.size());
  while (!ready.empty()) {
    const std::size_t at = ready.top().at;
    ready.pop();
    order.push_back(at);
    for (std::size_t parent : nodes[at].parents) {
      if (--nodes[parent].waiting_children == 0) {
        ready.push({nodes[parent].time, sequence++, parent});
      }
    }
  }
  return order;
}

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

model::Result<FileHistory> GitContext::requirement_history(
    const std::filesystem::path& file) const {
  auto repository = repo();
  if (!repository) return util::unexpected(std::move(repository).error());
  const std::string tree_path = detail::tree_path_for(file, work_dir_);

  FileHistory history;
  git_oid head;
  if (git_reference_name_to_id(&head, *repository, "HEAD") != 0) return history;

  auto nodes = collect(*repository, work_dir_, head, tree_path);
  if (!nodes) return util::unexpected(std::move(nodes).error());
  for (const std::size_t at : date_order(*nodes)) {
    const Node& node = (*nodes)[at];
    if (!node.entry.present) continue;
    // A root, or a commit whose parents the clone lacks, brings the file in. Otherwise only
    // blob ids count: a change of file mode alone is no change of content.
    bool changed = node.parents.empty();
    for (std::size_t parent : node.parents) {
      const Entry& there = (*nodes)[parent].entry;
      if (!there.present || !git_oid_equal(&there.id, &node.entry.id)) {
        changed = true;
        break;
      }
    }
    if (node.boundary) history.cut_short_at.emplace_back(detail::oid_text(node.id));
    if (!changed) continue;
    auto commit = lookup_commit(*repository, node.id);
    if (!commit) return util::unexpected(std::move(commit).error());
    history.commits.push_back(describe(commit->get()));
  }
  return history;
}

}  // namespace vell::git
