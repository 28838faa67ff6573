#include "core/analysis/impact.hpp"

#include <algorithm>
#include <deque>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/evidence/match_results.hpp"
#include "core/model/need_document.hpp"
#include "core/model/requirement_document.hpp"
#include "util/utf8.hpp"

namespace vell::analysis {
namespace {

std::string render(const model::Requirement& item) { return model::write_requirement_toml(item); }
std::string render(const model::Need& item) { return model::write_need_toml(item); }

template <class Item, class Id>
std::vector<ItemChange> compare_items(const std::map<std::string, Item>& base,
                                      const std::map<Id, Item>& current) {
  std::vector<ItemChange> changes;
  for (const auto& [id, item] : current) {
    const auto before = base.find(id.str());
    if (before == base.end()) {
      changes.push_back({id.str(), ChangeKind::kAdded});
    } else if (before->second.compute_content_hash() != model::current_content_hash(item)) {
      changes.push_back({id.str(), ChangeKind::kSemantic});
    } else if (render(before->second) != render(item)) {
      // Rendering the parsed records ignores comments, blanks and key order.
      changes.push_back({id.str(), ChangeKind::kCosmetic});
    }
  }
  for (const auto& [id, item] : base) {
    if (!current.contains(Id(id))) changes.push_back({id, ChangeKind::kRemoved});
  }
  std::stable_sort(changes.begin(), changes.end(),
                   [](const ItemChange& a, const ItemChange& b) { return a.id < b.id; });
  return changes;
}

bool is_seed(const ItemChange& change) {
  return change.change == ChangeKind::kRemoved || change.change == ChangeKind::kSemantic;
}

template <class Item>
std::map<std::string, Item> by_id(std::vector<Item> items) {
  std::map<std::string, Item> out;
  // A later record with the same id replaces the earlier one.
  for (Item& item : items) out.insert_or_assign(item.id.str(), std::move(item));
  return out;
}

}  // namespace

std::vector<ItemChange> compare_requirements(
    const std::map<std::string, model::Requirement>& base,
    const std::map<model::RequirementId, model::Requirement>& current) {
  return compare_items(base, current);
}

std::vector<ItemChange> compare_needs(const std::map<std::string, model::Need>& base,
                                      const std::map<model::NeedId, model::Need>& current) {
  return compare_items(base, current);
}

std::vector<Downstream> downstream_of(
    const std::map<model::RequirementId, model::Requirement>& requirements,
    const std::vector<ItemChange>& requirement_changes,
    const std::vector<ItemChange>& need_changes) {
  // Listed id (requirement or need, existing or not) -> requirements that list it.
  std::unordered_map<std::string_view, std::vector<std::string_view>> dependents;
  for (const auto& [id, requirement] : requirements) {
    const auto& trace = requirement.trace;
    for (const auto* list :
         {&trace.parents, &trace.derived_from, &trace.refines, &trace.depends_on}) {
      for (const model::RequirementId& target : *list) dependents[target.str()].push_back(id.str());
    }
    for (const model::NeedId& need : trace.satisfies) dependents[need.str()].push_back(id.str());
  }

  std::unordered_set<std::string_view> changed;
  std::vector<std::string_view> seeds;
  for (const auto* list : {&requirement_changes, &need_changes}) {
    for (const ItemChange& change : *list) {
      changed.insert(change.id);
      if (is_seed(change)) seeds.push_back(change.id);
    }
  }

  std::map<std::string_view, std::set<std::string_view>> via;
  for (std::string_view seed : seeds) {
    std::deque<std::string_view> queue{seed};
    std::unordered_set<std::string_view> visited{seed};
    while (!queue.empty()) {
      const std::string_view at = queue.front();
      queue.pop_front();
      const auto found = dependents.find(at);
      if (found == dependents.end()) continue;
      for (std::string_view dependent : found->second) {
        if (!visited.insert(dependent).second) continue;
        queue.push_back(dependent);
        if (!changed.contains(dependent)) via[dependent].insert(seed);
      }
    }
  }

  std::vector<Downstream> out;
  for (const auto& [id, seeds_of] : via) {
    out.push_back({std::string(id), std::vector<std::string>(seeds_of.begin(), seeds_of.end())});
  }
  return out;
}

std::vector<Reverify> activities_to_reverify(const repository::RequirementSetData& set,
                                             const std::vector<ItemChange>& requirement_changes,
                                             std::span<const scan::SourceLink> links,
                                             const evidence::Evidence& evidence,
                                             std::span<const std::string> changed_files) {
  std::unordered_set<std::string_view> changed_requirements;
  for (const ItemChange& change : requirement_changes) {
    if (change.change == ChangeKind::kAdded || change.change == ChangeKind::kSemantic) {
      changed_requirements.insert(change.id);
    }
  }
  const std::set<std::filesystem::path> changed_paths(changed_files.begin(), changed_files.end());
  std::unordered_map<std::string_view, std::vector<const scan::SourceLink*>> links_of;
  for (const scan::SourceLink& link : links) links_of[link.activity].push_back(&link);

  const std::vector<const scan::SourceLink*> no_links;
  std::vector<Reverify> list;
  for (const auto& [id, requirement] : set.requirements) {
    const std::string hash = model::current_content_hash(requirement);
    for (const model::VerificationActivity& activity : requirement.verification.activities) {
      const auto found = links_of.find(activity.id);
      const auto& own_links = found == links_of.end() ? no_links : found->second;

      Reverify entry{activity.id, id.str(), {}, {}, false};
      if (changed_requirements.contains(id.str())) {
        entry.reasons.push_back({ReverifyReason::Kind::kRequirementChanged, {}});
      }
      // Paths in component order, so "a/b" sorts before "a.b".
      std::set<std::filesystem::path> test_paths;
      for (const scan::SourceLink* link : own_links) {
        if (changed_paths.contains(link->path)) test_paths.insert(link->path);
      }
      for (const std::filesystem::path& path : test_paths) {
        entry.reasons.push_back({ReverifyReason::Kind::kTestChanged, path});
      }
      if (entry.reasons.empty()) continue;

      for (const scan::SourceLink* link : own_links) {
        entry.tests.push_back(util::utf8_lossy(link->path.native()) + ":" +
                              std::to_string(link->line) + " " + link->test_name.value_or("?"));
      }
      const auto record = evidence.activity_evidence.find(activity.id);
      if (record != evidence.activity_evidence.end()) {
        const evidence::ActivityEvidence& r = record->second;
        const bool tests_match =
            !r.tests_hash || evidence::combined_hash(own_links) == r.tests_hash;
        entry.done = r.requirement == id && r.outcome == evidence::Outcome::kPassed &&
                     r.requirement_hash == hash && !r.unchanged_tests && tests_match;
      }
      list.push_back(std::move(entry));
    }
  }
  return list;
}

model::Result<Impact> impact(const repository::RequirementSet<repository::Validated>& set,
                             std::string_view base, std::span<const scan::SourceLink> links,
                             const evidence::Evidence& evidence,
                             std::span<const std::string> changed_files) {
  auto base_requirements = set.git.requirements_at_ref(base, set.requirements_dir);
  if (!base_requirements) return util::unexpected(std::move(base_requirements).error());
  auto base_needs = set.git.needs_at_ref(base, set.needs_dir);
  if (!base_needs) return util::unexpected(std::move(base_needs).error());

  Impact result;
  result.base = std::string(base);
  result.requirements =
      compare_requirements(by_id(std::move(*base_requirements)), set.requirements);
  result.needs = compare_needs(by_id(std::move(*base_needs)), set.needs);
  result.downstream = downstream_of(set.requirements, result.requirements, result.needs);
  result.reverify =
      activities_to_reverify(set, result.requirements, links, evidence, changed_files);
  return result;
}

}  // namespace vell::analysis
