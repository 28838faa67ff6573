#pragma once
// Change impact since a git revision: which requirements and needs changed and how, which
// requirements depend on a changed item, and which activities must run again.

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/analysis/impact_records.hpp"
#include "core/evidence/evidence_store.hpp"
#include "core/git/commit_hash.hpp"
#include "core/model/need.hpp"
#include "core/model/requirement.hpp"
#include "core/model/vell_error.hpp"
#include "core/repository/requirement_set.hpp"
#include "core/scan/source_link.hpp"

namespace vell::analysis {

/// Current requirements against those at a revision, by id: added, removed, semantic (the
/// content hashes differ) or cosmetic (equal hashes, different file renderings), by id.
std::vector<ItemChange> compare_requirements(
    const std::map<std::string, model::Requirement>& base,
    const std::map<model::RequirementId, model::Requirement>& current);
/// The same comparison for needs.
std::vector<ItemChange> compare_needs(const std::map<std::string, model::Need>& base,
                                      const std::map<model::NeedId, model::Need>& current);

/// Requirements reached through parents, derivations, satisfied needs, refinements or
/// dependencies from an item that was removed or changed in meaning, by id, each with the
/// changed items it was reached from. Changed items are walked through but never listed.
/// Walks without recursion.
std::vector<Downstream> downstream_of(
    const std::map<model::RequirementId, model::Requirement>& requirements,
    const std::vector<ItemChange>& requirement_changes,
    const std::vector<ItemChange>& need_changes);

/// The activities of the current requirements, in id and then file order, that must run
/// again: because their requirement was added or changed in meaning, or because a linked test
/// lives in a changed file (one reason per file, in path order). Each with one "path:line
/// name" entry per link ("?" without a test) and whether the evidence already covers it.
std::vector<Reverify> activities_to_reverify(const repository::RequirementSetData& set,
                                             const std::vector<ItemChange>& requirement_changes,
                                             std::span<const scan::SourceLink> links,
                                             const evidence::Evidence& evidence,
                                             std::span<const std::string> changed_files);

/// The items of one kind at a base revision, by id (as the last file in breadth-first order
/// holding the id has it). An item whose file the working tree holds unchanged, byte for byte,
/// at the place the set loaded it from is the set's own record; only the others are read out
/// of history.
template <class Item>
struct BaseRecords {
  std::unordered_map<std::string_view, const Item*> by_id;  // views of the records' ids
  std::vector<std::optional<Item>> read;                    // the records read from history
};

/// The requirements and needs at the base revision.
struct BaseItems {
  BaseRecords<model::Requirement> requirements;
  BaseRecords<model::Need> needs;
};

/// Reads the requirements and needs of the set's folders at `commit` (which the revision
/// `base` names), where the set's records are the same as the files at the commit taking them
/// from the set. The set must outlive the result, which points into it.
model::Result<BaseItems> base_items(const repository::RequirementSetData& set,
                                    std::string_view base, const git::CommitHash& commit);

/// The analysis over base items read by base_items for `base`.
Impact impact_against(const repository::RequirementSetData& set, std::string_view base,
                      const BaseItems& base_items, std::span<const scan::SourceLink> links,
                      const evidence::Evidence& evidence,
                      std::span<const std::string> changed_files);

/// The whole analysis. `base` must be a revision the git layer resolves (it is read through
/// it, never handed to git as an option); `changed_files` are relative to the same root as the
/// links' paths. Fails only when the items at `base` cannot be read.
model::Result<Impact> impact(const repository::RequirementSet<repository::Validated>& set,
                             std::string_view base, std::span<const scan::SourceLink> links,
                             const evidence::Evidence& evidence,
                             std::span<const std::string> changed_files);

}  // namespace vell::analysis
