#pragma once
// The links between requirements that can form a cycle, as a directed graph.

#include <cstddef>
#include <vector>

#include "core/model/ids.hpp"
#include "core/repository/requirement_set.hpp"

namespace vell::validation {

struct TraceGraph {
  /// One node per requirement, in identifier order; the pointers refer into the set.
  std::vector<const model::RequirementId*> nodes;
  /// Per node, the nodes it links to through `parents`, `depends_on`, `derived_from` and
  /// `refines`, in that order and in list order; repeats and self-links kept, links to
  /// anything that is not a requirement of the set left out.
  std::vector<std::vector<std::size_t>> edges;
};

TraceGraph build_trace_graph(const repository::RequirementSetData& set);

}  // namespace vell::validation
