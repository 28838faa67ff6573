#include "core/validation/trace_graph.hpp"

#include <string_view>
#include <unordered_map>
#include <vector>

#include "util/parallel_for.hpp"

namespace vell::validation {
namespace {

// Requirements whose links one thread looks up: fewer are not worth starting a thread for.
constexpr std::size_t kNodesPerThread = 1024;

}  // namespace

TraceGraph build_trace_graph(const repository::RequirementSetData& set) {
  TraceGraph graph;
  std::unordered_map<std::string_view, std::size_t> index;
  std::vector<const model::Requirement*> requirements;
  graph.nodes.reserve(set.requirements.size());
  requirements.reserve(set.requirements.size());
  index.reserve(set.requirements.size());
  for (const auto& [id, requirement] : set.requirements) {
    index.emplace(id.str(), graph.nodes.size());
    graph.nodes.push_back(&id);
    requirements.push_back(&requirement);
  }
  // Each node's links are looked up on its own, so a large set's are found on the pool.
  graph.edges.resize(graph.nodes.size());
  util::parallel_for(
      requirements.size(), util::thread_count_for(requirements.size(), kNodesPerThread),
      [&](std::size_t node) {
        const auto& trace = requirements[node]->trace;
        for (const auto* list :
             {&trace.parents, &trace.depends_on, &trace.derived_from, &trace.refines}) {
          for (const model::RequirementId& target : *list) {
            const auto found = index.find(target.str());
            if (found != index.end()) graph.edges[node].push_back(found->second);
          }
        }
      });
  return graph;
}

}  // namespace vell::validation
