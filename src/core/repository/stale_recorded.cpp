/*
 * Finds requirement and need files whose content hash is out of date in what git records, as
 * opposed to what the loaded set holds. One entry point judges the index or HEAD, taking the
 * working copy for files about to be staged; the other tells which stale files have a staged item
 * that the working copy does not match with a current hash. Both run one helper per folder, first
 * requirements and then needs, each with its own item reader, and collect into one shared list.
 * That list is sorted and freed of duplicates at the end, and the first failing git call ends the
 * run with its error.
 */
#include "core/repository/stale_recorded.hpp"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "core/git/item_reader.hpp"
#include "util/path.hpp"
#include "util/read_file.hpp"
#include "util/utf8.hpp"

namespace vell::repository {
namespace {

namespace fs = std::filesystem;

// True when the item stores a hash other than its own; nothing when the text is no item.
template <class Item>
std::optional<bool> stored_hash_differs(const std::optional<Item>& item) {
  if (!item) return std::nullopt;
  // An item that stores no hash gives false, not nothing: a missing hash does not count as stale
  // here.
  return item->content_hash && *item->content_hash != item->compute_content_hash();
}

// `head` must hold a commit when `tree` is kHead, as it is dereferenced without a check. Results
// are appended to `found`, so both folders can share it.
model::Result<void> judge_folder(const git::GitContext& git, RecordedTree tree,
                                 const std::optional<git::CommitHash>& head, const fs::path& dir,
                                 const git::ItemReader<bool>& stale,
                                 std::span<const fs::path> to_stage, std::vector<fs::path>& found) {
  auto listed = tree == RecordedTree::kIndex ? git.item_files_in_index(dir)
                                             : git.item_files_at_commit(*head, dir, "HEAD");
  if (!listed) return util::unexpected(std::move(listed).error());
  // The set's path of a file below `dir` is `dir / path`, joined as text.
  const std::string prefix = util::joined_prefix(dir);
  // Being a set, it reads a path given twice in `to_stage` only once; its order is unspecified,
  // which the caller's sort evens out.
  std::unordered_set<std::string> staged;
  for (const fs::path& path : to_stage) {
    if (path.native().starts_with(prefix)) staged.insert(path.native());
  }
  std::vector<const git::ItemFileAtRevision*> recorded;
  recorded.reserve(listed->size());
  for (const git::ItemFileAtRevision& file : *listed) {
    // A file about to be staged is judged by its working copy further down, so its recorded text
    // must not count as well.
    if (!staged.contains(prefix + file.path)) recorded.push_back(&file);
  }
  auto verdicts =
      git.read_item_files(std::span<const git::ItemFileAtRevision* const>(recorded), stale,
                          tree == RecordedTree::kIndex ? "the index" : "HEAD", dir);
  if (!verdicts) return util::unexpected(std::move(verdicts).error());
  for (std::size_t i = 0; i < recorded.size(); ++i) {
    // A recorded text that does not read as an item has no verdict and is passed over as not
    // stale.
    if ((*verdicts)[i].value_or(false)) found.emplace_back(prefix + recorded[i]->path);
  }
  // These paths need not be recorded yet: a new file below `dir` is judged too. One that cannot be
  // read fails the whole call.
  for (const std::string& path : staged) {
    auto text = util::read_file(path);
    if (!text) return util::unexpected(model::io_error(path, text.error()));
    if (util::is_valid_utf8(*text) && stale(*text).value_or(false)) found.emplace_back(path);
  }
  return {};
}

// The hash an item's content computes, and whether the item stores it.
struct HashState {
  std::string computed;
  bool current = false;
};

template <class Item>
std::optional<HashState> hash_state(const std::optional<Item>& item) {
  if (!item) return std::nullopt;
  HashState state{item->compute_content_hash(), false};
  // Unlike in stored_hash_differs, a missing stored hash counts against the item: it is not
  // current.
  state.current = item->content_hash && *item->content_hash == state.computed;
  return state;
}

using HashReader = std::function<std::optional<HashState>(std::string_view)>;

// Adds to `beyond` each file of `stale` below `dir` whose staged item the work tree's file does
// not hold with a current hash.
model::Result<void> judge_reach(const git::GitContext& git, const fs::path& dir,
                                const HashReader& read,
                                const std::unordered_set<std::string>& stale,
                                std::vector<fs::path>& beyond) {
  auto listed = git.item_files_in_index(dir);
  if (!listed) return util::unexpected(std::move(listed).error());
  const std::string prefix = util::joined_prefix(dir);
  std::vector<const git::ItemFileAtRevision*> picked;
  for (const git::ItemFileAtRevision& file : *listed) {
    // A stale path that the index does not list is dropped here and so never reaches `beyond`.
    if (stale.contains(prefix + file.path)) picked.push_back(&file);
  }
  auto texts = git.blob_texts(picked, "the index", dir);
  if (!texts) return util::unexpected(std::move(texts).error());
  for (std::size_t i = 0; i < picked.size(); ++i) {
    const std::string path = prefix + picked[i]->path;
    const std::optional<HashState> staged = (*texts)[i] ? read(*(*texts)[i]) : std::nullopt;
    auto work = util::read_text_file(path);
    const std::optional<HashState> working = work ? read(*work) : std::nullopt;
    // The hashes are compared as computed, not as stored. If the staged item computes A and stores
    // an old hash, a working copy that computes and stores A passes; one that computes and stores
    // B is added, since its content is another. A text missing or unreadable on either side also
    // adds the file.
    if (!staged || !working || !working->current || working->computed != staged->computed) {
      beyond.emplace_back(path);
    }
  }
  return {};
}

}  // namespace

model::Result<std::vector<fs::path>> staged_beyond_rehash(const RequirementSetData& set,
                                                          std::span<const fs::path> stale) {
  std::vector<fs::path> beyond;
  if (stale.empty()) return beyond;
  std::unordered_set<std::string> wanted;
  for (const fs::path& path : stale) wanted.insert(path.native());
  const HashReader requirement = [](std::string_view text) {
    return hash_state(git::read_requirement_item(text));
  };
  const HashReader need = [](std::string_view text) {
    return hash_state(git::read_need_item(text));
  };
  if (auto judged = judge_reach(set.git, set.requirements_dir, requirement, wanted, beyond);
      !judged) {
    return util::unexpected(std::move(judged).error());
  }
  if (auto judged = judge_reach(set.git, set.needs_dir, need, wanted, beyond); !judged) {
    return util::unexpected(std::move(judged).error());
  }
  std::sort(beyond.begin(), beyond.end());
  beyond.erase(std::unique(beyond.begin(), beyond.end()), beyond.end());
  return beyond;
}

model::Result<std::vector<fs::path>> stale_recorded_files(const RequirementSetData& set,
                                                          RecordedTree tree,
                                                          std::span<const fs::path> to_stage) {
  std::vector<fs::path> found;
  // A missing repository means an empty result only when there is no refusal text; otherwise the
  // git calls below decide the outcome.
  if (!set.git.has_repository() && set.git.refusal().empty()) return found;
  std::optional<git::CommitHash> head;
  if (tree == RecordedTree::kHead) {
    head = set.git.head_commit();
    // Without a commit HEAD records nothing, so the result is empty even if `to_stage` names
    // files. This also keeps judge_folder from dereferencing an empty `head`.
    if (!head) return found;
  }
  const git::ItemReader<bool> requirement = [](std::string_view text) {
    return stored_hash_differs(git::read_requirement_item(text));
  };
  const git::ItemReader<bool> need = [](std::string_view text) {
    return stored_hash_differs(git::read_need_item(text));
  };
  if (auto judged =
          judge_folder(set.git, tree, head, set.requirements_dir, requirement, to_stage, found);
      !judged) {
    return util::unexpected(std::move(judged).error());
  }
  if (auto judged = judge_folder(set.git, tree, head, set.needs_dir, need, to_stage, found);
      !judged) {
    return util::unexpected(std::move(judged).error());
  }
  std::sort(found.begin(), found.end());
  // unique removes only neighbours that are equal, so the sort has to come first.
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

}  // namespace vell::repository
