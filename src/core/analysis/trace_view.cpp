#include "core/analysis/trace_view.hpp"

#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace vell::analysis {
namespace {

// Ids are borrowed from the set (and from the caller's id) for the length of one call, so
// the walks compare and remember views instead of copying every text.
using IdView = std::string_view;

// Depth first with an explicit stack, since a parent chain may be as long as the set is
// large; an id is recorded when first met, not when it is taken from the stack.
template <class Next>
std::vector<model::RequirementId> walk(const model::RequirementId& start, Next&& next) {
  std::vector<model::RequirementId> found;
  std::unordered_set<IdView> seen{IdView(start.str())};
  std::vector<const model::RequirementId*> stack{&start};
  while (!stack.empty()) {
    const model::RequirementId* current = stack.back();
    stack.pop_back();
    for (const model::RequirementId* reached : next(*current)) {
      if (!seen.insert(IdView(reached->str())).second) continue;
      found.push_back(*reached);
      stack.push_back(reached);
    }
  }
  return found;
}

using IdList = std::vector<const model::RequirementId*>;

// For every id named as a parent, the requirements naming it, in ascending id order because
// the requirements are visited in that order.
std::unordered_map<IdView, IdList> children_index(const repository::RequirementSetData& set) {
  std::unordered_map<IdView, IdList> children;
  for (const auto& [id, requirement] : set.requirements) {
    for (const model::RequirementId& parent : requirement.trace.parents) {
      children[IdView(parent.str())].push_back(&id);
    }
  }
  return children;
}

}  // namespace

model::Result<TraceView> trace_view(const repository::RequirementSetData& set,
                                    const model::RequirementId& id) {
  if (!set.requirements.contains(id)) {
    return util::unexpected(model::VellError(model::errors::RequirementNotFound{id}));
  }

  TraceView view;
  IdList parents;
  view.ancestors = walk(id, [&](const model::RequirementId& current) -> const IdList& {
    parents.clear();
    // An id that names no requirement is listed but has nothing above it to follow.
    if (const auto found = set.requirements.find(current); found != set.requirements.end()) {
      for (const model::RequirementId& parent : found->second.trace.parents) {
        parents.push_back(&parent);
      }
    }
    return parents;
  });

  const auto children = children_index(set);
  const IdList none;
  view.descendants = walk(id, [&](const model::RequirementId& current) -> const IdList& {
    const auto found = children.find(IdView(current.str()));
    return found == children.end() ? none : found->second;
  });
  return view;
}

}  // namespace vell::analysis
