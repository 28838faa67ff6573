// Item files read straight out of the object database at a revision.

#include "core/git/git_context.hpp"
#include "core/git/libgit2.hpp"
#include "core/git/promisor_fetch.hpp"
#include "core/git/tree_items.hpp"
#include "core/model/need_document.hpp"
#include "core/model/requirement_document.hpp"
#include "core/model/stakeholder_document.hpp"

namespace vell::git {

using detail::Owned;

namespace {

// The root tree of the commit a revision names.
model::Result<Owned<git_tree>> root_tree_at(const GitContext& context, std::string_view revision) {
  // The repository is obtained before the revision is resolved, and a failure at either step is
  // returned as it came. Callers that go on to use opened() rely on this order: they reach it only
  // after repo() has succeeded here.
  auto repository = context.repo();
  if (!repository) return util::unexpected(std::move(repository).error());
  auto tree_id = context.resolve_ref_tree_id(revision);
  if (!tree_id) return util::unexpected(std::move(tree_id).error());
  return detail::read_root_tree(*repository, context.work_dir(), *tree_id, revision);
}

// Reads one kind below `dir` of `tree` and keys it by identifier.
template <class Id, class Item>
model::Result<ItemsById<Id, Item>> read_indexed(git_repository* repository, const git_tree* tree,
                                                const std::filesystem::path& dir,
                                                const std::filesystem::path& work_dir,
                                                std::string_view revision,
                                                const ItemReader<Item>& read) {
  // Items gather in the order the tree reader hands over their texts, and that order later decides
  // which of two files with one identifier is kept.
  std::vector<Item> list;
  auto visited = detail::read_items_from_tree(repository, tree, dir, work_dir, revision,
                                              [&](std::string_view text) {
                                                // A text that does not parse is passed over without
                                                // an error. The callback returns nothing, so one bad
                                                // file cannot stop the reading of the others; only a
                                                // failure of the tree reader itself fails the whole
                                                // call.
                                                if (auto item = read(text)) {
                                                  list.push_back(std::move(*item));
                                                }
                                              });
  if (!visited) return util::unexpected(std::move(visited).error());
  // Two files holding the same identifier leave the later one in the map and one entry in the
  // duplicates; three such files leave two entries.
  return index_by_id<Id>(std::move(list), [](const Item& item) { return item.id; });
}

// Item is named by the caller because it cannot be deduced from the arguments, while Reader is.
// The reader's error is dropped here, which turns a parse failure into the empty optional that
// ItemReader uses for a skipped file.
template <class Item, class Reader>
std::optional<Item> parsed_or_nothing(Reader reader, std::string_view text) {
  auto item = reader(text);
  if (!item) return std::nullopt;
  return std::move(*item);
}

}  // namespace

std::optional<model::Requirement> read_requirement_item(std::string_view text) {
  return parsed_or_nothing<model::Requirement>(model::read_requirement, text);
}

std::optional<model::Need> read_need_item(std::string_view text) {
  return parsed_or_nothing<model::Need>(model::read_need, text);
}

std::optional<model::Stakeholder> read_stakeholder_item(std::string_view text) {
  return parsed_or_nothing<model::Stakeholder>(model::read_stakeholder, text);
}

// Hands over raw texts without parsing them, so the visitor decides what counts as an item.
model::Result<void> GitContext::visit_items_at_ref(
    std::string_view revision, const std::filesystem::path& items_dir,
    const std::function<void(std::string_view)>& visit) const {
  auto tree = root_tree_at(*this, revision);
  if (!tree) return util::unexpected(std::move(tree).error());
  return detail::read_items_from_tree(opened(), tree->get(), items_dir, work_dir_, revision, visit);
}

model::Result<std::vector<model::Requirement>> GitContext::requirements_at_ref(
    std::string_view revision, const std::filesystem::path& items_dir) const {
  return items_at_ref<model::Requirement>(revision, items_dir, read_requirement_item);
}

model::Result<std::vector<model::Need>> GitContext::needs_at_ref(
    std::string_view revision, const std::filesystem::path& items_dir) const {
  return items_at_ref<model::Need>(revision, items_dir, read_need_item);
}

// The revision is resolved once and all three kinds are read from that one tree, so they belong to
// the same snapshot even if a branch moves meanwhile. The first kind that fails ends the call, and
// no partial result is returned.
model::Result<ItemsAtRevision> GitContext::all_items_at_ref(std::string_view revision,
                                                            const ItemDirectories& dirs) const {
  auto tree = root_tree_at(*this, revision);
  if (!tree) return util::unexpected(std::move(tree).error());

  ItemsAtRevision items;
  auto requirements = read_indexed<model::RequirementId, model::Requirement>(
      opened(), tree->get(), dirs.requirements, work_dir_, revision, read_requirement_item);
  if (!requirements) return util::unexpected(std::move(requirements).error());
  items.requirements = std::move(*requirements);
  auto needs = read_indexed<model::NeedId, model::Need>(opened(), tree->get(), dirs.needs,
                                                        work_dir_, revision, read_need_item);
  if (!needs) return util::unexpected(std::move(needs).error());
  items.needs = std::move(*needs);
  auto stakeholders = read_indexed<model::StakeholderId, model::Stakeholder>(
      opened(), tree->get(), dirs.stakeholders, work_dir_, revision, read_stakeholder_item);
  if (!stakeholders) return util::unexpected(std::move(stakeholders).error());
  items.stakeholders = std::move(*stakeholders);
  return items;
}

// Compares two trees by requirement identifier, not by file path, so a requirement moved to
// another file with the same content is not reported. The two names label errors while reading and
// then become the ends of the diff.
model::Result<RequirementDiff> GitContext::diff_tree_ids(
    const TreeId& from_tree, const TreeId& to_tree, std::string from, std::string to,
    const std::filesystem::path& requirements_dir) const {
  auto repository = repo();
  if (!repository) return util::unexpected(std::move(repository).error());
  auto from_object = detail::read_root_tree(*repository, work_dir_, from_tree, from);
  if (!from_object) return util::unexpected(std::move(from_object).error());
  auto to_object = detail::read_root_tree(*repository, work_dir_, to_tree, to);
  if (!to_object) return util::unexpected(std::move(to_object).error());

  // Both sides go through the same reader. Only the items are used below: where files share an
  // identifier, the last one read stands for it and the duplicates are not reported.
  auto read_map = [&](const git_tree* tree, std::string_view revision) {
    return read_indexed<model::RequirementId, model::Requirement>(
        *repository, tree, requirements_dir, work_dir_, revision, read_requirement_item);
  };
  auto before_items = read_map(from_object->get(), from);
  if (!before_items) return util::unexpected(std::move(before_items).error());
  auto after_items = read_map(to_object->get(), to);
  if (!after_items) return util::unexpected(std::move(after_items).error());
  // These refer into the two results above, which must stay alive and unmoved until the loops are
  // done.
  const auto& before = before_items->items;
  const auto& after = after_items->items;

  RequirementDiff diff;
  // The names are moved only now, since the reads above still needed them for their errors.
  diff.from = std::move(from);
  diff.to = std::move(to);
  // With A, B and C before and B, a changed C and D after, this loop adds D; the next one removes
  // A, passes over B and lists C as modified. Walking ordered maps keeps each list in identifier
  // order.
  for (const auto& [id, requirement] : after) {
    if (!before.contains(id)) diff.added.push_back(id);
  }
  for (const auto& [id, old_requirement] : before) {
    auto found = after.find(id);
    if (found == after.end()) {
      diff.removed.push_back(id);
      continue;
    }
    // Parsed records are compared, not file texts, so layout and comments never count.
    if (model::write_requirement_toml_compact(old_requirement) ==
        model::write_requirement_toml_compact(found->second)) {
      continue;
    }
    // Reached only when the compact texts differ. Equal content hashes then mean the change lies
    // in something the hash does not cover, and the entry is marked cosmetic.
    const bool cosmetic =
        old_requirement.compute_content_hash() == model::current_content_hash(found->second);
    diff.modified.push_back({id, cosmetic});
  }
  return diff;
}

// Both revisions are resolved before any tree is read, the older side first, so if neither
// resolves the error is about that one.
model::Result<RequirementDiff> GitContext::diff_refs(
    std::string_view from, std::string_view to,
    const std::filesystem::path& requirements_dir) const {
  auto from_tree = resolve_ref_tree_id(from);
  if (!from_tree) return util::unexpected(std::move(from_tree).error());
  auto to_tree = resolve_ref_tree_id(to);
  if (!to_tree) return util::unexpected(std::move(to_tree).error());
  return diff_tree_ids(*from_tree, *to_tree, std::string(from), std::string(to), requirements_dir);
}

}  // namespace vell::git
