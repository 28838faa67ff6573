#include "core/validation/trace_graph.hpp"

#include <string_view>
#include <unordered_map>

namespace vell::validation {

TraceGraph build_trace_graph(const repository::RequirementSetData& set) {
  TraceGraph graph;
  std::unordered_map<std::string_view, std::size_t> index;
  graph.nodes.reserve(set.requirements.size());
  index.reserve(set.requirements.size());
  for (const auto& [id, requirement] : set.requirements) {
    index.emplace(id.str(), graph.nodes.size());
    graph.nodes.push_back(&id);
  }
  graph.edges.resize(graph.nodes.size());
  std::size_t node = 0;
  for (const auto& [id, requirement] : set.requirements) {
    const auto& trace = requirement.trace;
    for (const auto* list :
         {&trace.parents, &trace.depends_on, &trace.derived_from, &trace.refines}) {
      for (const model::RequirementId& target : *list) {
        const auto found = index.find(target.str());
        if (found != index.end()) graph.edges[node].push_back(found->second);
      }
    }
    ++node;
  }
  return graph;
}

}  // namespace vell::validation
