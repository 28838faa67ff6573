/*
 * Splits the trace graph into strongly connected components, keeps those that contain a cycle and
 * reports each to every one of its members. Members stay pointers until the message is built, so
 * the set must outlive the cycles.
 */
#include "core/validation/cycles.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "core/validation/components.hpp"
#include "core/validation/finding.hpp"
#include "core/validation/trace_graph.hpp"

namespace vell::validation {
namespace {

bool links_to_itself(const TraceGraph& graph, std::size_t node) {
  const auto& targets = graph.edges[node];
  return std::find(targets.begin(), targets.end(), node) != targets.end();
}

}  // namespace

std::vector<Cycle> detect_cycles(const repository::RequirementSetData& set) {
  const TraceGraph graph = build_trace_graph(set);
  std::vector<Cycle> cycles;
  for (const auto& component : strongly_connected_components(graph.edges)) {
    // A node on no cycle still forms a component of its own: the single edge 0 to 1 gives {1} and
    // {0}, both dropped, while an edge 0 to 0 keeps {0}.
    if (component.size() < 2 && !links_to_itself(graph, component.front())) continue;
    Cycle cycle;
    cycle.reserve(component.size());
    for (std::size_t node : component) cycle.push_back(graph.nodes[node]);
    // Compares the identifiers, not the pointers, whose order would depend on memory layout.
    std::sort(cycle.begin(), cycle.end(),
              [](const model::RequirementId* a, const model::RequirementId* b) { return *a < *b; });
    cycles.push_back(std::move(cycle));
  }
  return cycles;
}

std::vector<model::Diagnostic> cycle_findings(const repository::RequirementSetData& set) {
  std::vector<model::Diagnostic> findings;
  for (const Cycle& cycle : detect_cycles(set)) {
    std::string message = "traceability cycle: ";
    for (std::size_t at = 0; at < cycle.size(); ++at) {
      // The members appear in sorted order, as in "A ↔ B ↔ C", which need not be a path along the
      // links.
      if (at > 0) message += " \u2194 ";
      message += cycle[at]->str();
    }
    // Every member's finding shares the one message text.
    const model::Diagnostic shared = finding("VL017", std::move(message));
    for (const model::RequirementId* member : cycle) {
      findings.push_back(about_item(set, shared, *member, "trace"));
    }
  }
  return findings;
}

}  // namespace vell::validation
