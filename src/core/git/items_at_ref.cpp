// Item files read straight out of the object database at a revision.

#include "core/git/git_context.hpp"
#include "core/git/libgit2.hpp"
#include "core/git/tree_items.hpp"
#include "core/model/requirement_document.hpp"

namespace vell::git {

using detail::library_error;
using detail::Owned;

namespace {

model::Result<Owned<git_tree>> lookup_tree(git_repository* repository, const TreeId& id) {
  git_oid oid;
  int code = git_oid_fromstrn(&oid, id.str().data(), id.str().size());
  if (code != 0) return util::unexpected(library_error(code));
  git_tree* raw = nullptr;
  code = git_tree_lookup(&raw, repository, &oid);
  Owned<git_tree> tree(raw);
  if (code != 0) return util::unexpected(library_error(code));
  return tree;
}

}  // namespace

std::optional<model::Requirement> read_requirement_item(std::string_view text) {
  auto requirement = model::read_requirement(text);
  if (!requirement) return std::nullopt;
  return std::move(*requirement);
}

model::Result<void> GitContext::visit_items_at_ref(
    std::string_view revision, const std::filesystem::path& items_dir,
    const std::function<void(std::string_view)>& visit) const {
  auto repository = repo();
  if (!repository) return util::unexpected(std::move(repository).error());
  auto tree_id = resolve_ref_tree_id(revision);
  if (!tree_id) return util::unexpected(std::move(tree_id).error());
  auto tree = lookup_tree(*repository, *tree_id);
  if (!tree) return util::unexpected(std::move(tree).error());
  return detail::read_items_from_tree(*repository, tree->get(), items_dir, work_dir_, visit);
}

model::Result<std::vector<model::Requirement>> GitContext::requirements_at_ref(
    std::string_view revision, const std::filesystem::path& items_dir) const {
  return items_at_ref<model::Requirement>(revision, items_dir, read_requirement_item);
}

model::Result<RequirementDiff> GitContext::diff_tree_ids(
    const TreeId& from_tree, const TreeId& to_tree, std::string from, std::string to,
    const std::filesystem::path& requirements_dir) const {
  auto repository = repo();
  if (!repository) return util::unexpected(std::move(repository).error());
  auto from_object = lookup_tree(*repository, from_tree);
  if (!from_object) return util::unexpected(std::move(from_object).error());
  auto to_object = lookup_tree(*repository, to_tree);
  if (!to_object) return util::unexpected(std::move(to_object).error());

  using Map = std::map<model::RequirementId, model::Requirement>;
  auto read_map = [&](const git_tree* tree) -> model::Result<Map> {
    std::vector<model::Requirement> list;
    auto read = detail::read_items_from_tree(*repository, tree, requirements_dir, work_dir_,
                                             [&](std::string_view text) {
                                               if (auto r = read_requirement_item(text)) {
                                                 list.push_back(std::move(*r));
                                               }
                                             });
    if (!read) return util::unexpected(std::move(read).error());
    return index_by_id<model::RequirementId>(std::move(list),
                                             [](const model::Requirement& r) { return r.id; })
        .items;
  };
  auto before = read_map(from_object->get());
  if (!before) return util::unexpected(std::move(before).error());
  auto after = read_map(to_object->get());
  if (!after) return util::unexpected(std::move(after).error());

  RequirementDiff diff;
  diff.from = std::move(from);
  diff.to = std::move(to);
  for (const auto& [id, requirement] : *after) {
    if (!before->contains(id)) diff.added.push_back(id);
  }
  for (const auto& [id, old_requirement] : *before) {
    auto found = after->find(id);
    if (found == after->end()) {
      diff.removed.push_back(id);
      continue;
    }
    // Parsed records are compared, not file texts, so layout and comments never count.
    if (model::write_requirement_toml_compact(old_requirement) ==
        model::write_requirement_toml_compact(found->second)) {
      continue;
    }
    const bool cosmetic =
        old_requirement.compute_content_hash() == found->second.compute_content_hash();
    diff.modified.push_back({id, cosmetic});
  }
  return diff;
}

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
