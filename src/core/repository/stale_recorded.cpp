#include "core/repository/stale_recorded.hpp"

#include <algorithm>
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
  return item->content_hash && *item->content_hash != item->compute_content_hash();
}

model::Result<void> judge_folder(const git::GitContext& git, RecordedTree tree,
                                 const std::optional<git::CommitHash>& head, const fs::path& dir,
                                 const git::ItemReader<bool>& stale,
                                 std::span<const fs::path> to_stage, std::vector<fs::path>& found) {
  auto listed = tree == RecordedTree::kIndex ? git.item_files_in_index(dir)
                                             : git.item_files_at_commit(*head, dir, "HEAD");
  if (!listed) return util::unexpected(std::move(listed).error());
  // The set's path of a file below `dir` is `dir / path`, joined as text.
  const std::string prefix = util::joined_prefix(dir);
  std::unordered_set<std::string> staged;
  for (const fs::path& path : to_stage) {
    if (path.native().starts_with(prefix)) staged.insert(path.native());
  }
  std::vector<const git::ItemFileAtRevision*> recorded;
  recorded.reserve(listed->size());
  for (const git::ItemFileAtRevision& file : *listed) {
    if (!staged.contains(prefix + file.path)) recorded.push_back(&file);
  }
  auto verdicts =
      git.read_item_files(std::span<const git::ItemFileAtRevision* const>(recorded), stale,
                          tree == RecordedTree::kIndex ? "the index" : "HEAD", dir);
  if (!verdicts) return util::unexpected(std::move(verdicts).error());
  for (std::size_t i = 0; i < recorded.size(); ++i) {
    if ((*verdicts)[i].value_or(false)) found.emplace_back(prefix + recorded[i]->path);
  }
  for (const std::string& path : staged) {
    auto text = util::read_file(path);
    if (!text) return util::unexpected(model::io_error(path, text.error()));
    if (util::is_valid_utf8(*text) && stale(*text).value_or(false)) found.emplace_back(path);
  }
  return {};
}

}  // namespace

model::Result<std::vector<fs::path>> stale_recorded_files(const RequirementSetData& set,
                                                          RecordedTree tree,
                                                          std::span<const fs::path> to_stage) {
  std::vector<fs::path> found;
  if (!set.git.has_repository() && set.git.refusal().empty()) return found;
  std::optional<git::CommitHash> head;
  if (tree == RecordedTree::kHead) {
    head = set.git.head_commit();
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
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

}  // namespace vell::repository
