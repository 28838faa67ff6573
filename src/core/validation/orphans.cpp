#include "core/validation/orphans.hpp"

#include <cstddef>
#include <string_view>
#include <unordered_map>

#include "core/validation/finding.hpp"

namespace vell::validation {
namespace {

bool is_root(const repository::RequirementSetData& set, const model::Requirement& requirement) {
  const auto category = set.config.categories.find(requirement.category);
  return category != set.config.categories.end() && category->second.is_root;
}

}  // namespace

std::vector<const model::RequirementId*> find_orphans(const repository::RequirementSetData& set) {
  // Walk from the roots down to their children: whatever the walk reaches has a chain of
  // parents up to a root. A search upwards from each requirement with a memo would have to
  // decide about requirements on a loop before the loop is finished, which is where wrong
  // answers come from; the downward walk has no such state and no recursion.
  std::vector<const model::Requirement*> nodes;
  std::unordered_map<std::string_view, std::size_t> index;
  nodes.reserve(set.requirements.size());
  index.reserve(set.requirements.size());
  for (const auto& [id, requirement] : set.requirements) {
    index.emplace(id.str(), nodes.size());
    nodes.push_back(&requirement);
  }

  std::vector<std::vector<std::size_t>> children(nodes.size());
  for (std::size_t child = 0; child < nodes.size(); ++child) {
    for (const model::RequirementId& parent : nodes[child]->trace.parents) {
      const auto found = index.find(parent.str());
      if (found != index.end()) children[found->second].push_back(child);
    }
  }

  std::vector<bool> reached(nodes.size(), false);
  std::vector<std::size_t> pending;
  for (std::size_t node = 0; node < nodes.size(); ++node) {
    if (is_root(set, *nodes[node])) {
      reached[node] = true;
      pending.push_back(node);
    }
  }
  while (!pending.empty()) {
    const std::size_t node = pending.back();
    pending.pop_back();
    for (std::size_t child : children[node]) {
      if (!reached[child]) {
        reached[child] = true;
        pending.push_back(child);
      }
    }
  }

  std::vector<const model::RequirementId*> orphans;
  for (std::size_t node = 0; node < nodes.size(); ++node) {
    if (!reached[node]) orphans.push_back(&nodes[node]->id);
  }
  return orphans;
}

std::vector<model::Diagnostic> orphan_findings(const repository::RequirementSetData& set) {
  std::vector<model::Diagnostic> findings;
  for (const model::RequirementId* id : find_orphans(set)) {
    findings.push_back(item_finding(
        set, *id, "VL018", "orphan requirement `" + id->str() + "` has no path to a root category",
        "trace.parents"));
  }
  return findings;
}

}  // namespace vell::validation
