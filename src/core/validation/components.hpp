#pragma once
// Strongly connected components of a directed graph.

#include <cstddef>
#include <vector>

namespace vell::validation {

/// The components in the order Tarjan's algorithm emits them when it starts from the nodes in
/// index order and follows each node's edges from the last to the first: every component
/// comes before the components that link into it. Runs without recursion, so any depth of
/// graph is fine. `edges[n]` lists the targets of node n.
std::vector<std::vector<std::size_t>> strongly_connected_components(
    const std::vector<std::vector<std::size_t>>& edges);

}  // namespace vell::validation
