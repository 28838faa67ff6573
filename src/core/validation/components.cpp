/*
 * Finds the strongly connected components of a graph given as adjacency lists, using Tarjan's
 * algorithm with an explicit stack of frames, so a long path does not deepen the call stack. The
 * frames hold the path being followed, while a second stack holds visited nodes not yet given to a
 * component.
 */
#include "core/validation/components.hpp"

#include <algorithm>
#include <limits>

namespace vell::validation {
namespace {

constexpr std::size_t kUnvisited = std::numeric_limits<std::size_t>::max();

// One node whose edges are being followed; `remaining` counts down, so the last edge is
// taken first.
struct Frame {
  std::size_t node;
  std::size_t remaining;
};

}  // namespace

std::vector<std::vector<std::size_t>> strongly_connected_components(
    const std::vector<std::vector<std::size_t>>& edges) {
  const std::size_t count = edges.size();
  std::vector<std::size_t> order(count, kUnvisited);
  std::vector<std::size_t> low(count, 0);
  std::vector<bool> on_stack(count, false);
  std::vector<std::size_t> stack;
  std::vector<Frame> frames;
  std::vector<std::vector<std::size_t>> components;
  std::size_t next_order = 0;

  auto enter = [&](std::size_t node) {
    order[node] = low[node] = next_order++;
    stack.push_back(node);
    on_stack[node] = true;
    frames.push_back({node, edges[node].size()});
  };

  for (std::size_t start = 0; start < count; ++start) {
    if (order[start] != kUnvisited) continue;
    enter(start);
    while (!frames.empty()) {
      Frame& frame = frames.back();
      const std::size_t node = frame.node;
      if (frame.remaining > 0) {
        // Targets are used as indices unchecked, so each must be below edges.size().
        const std::size_t target = edges[node][--frame.remaining];
        if (order[target] == kUnvisited) {
          enter(target);  // invalidates `frame`
        } else if (on_stack[target]) {
          // A visited target off the stack belongs to a finished component and must not lower this
          // node's value.
          low[node] = std::min(low[node], order[target]);
        }
        continue;
      }
      // The node reaches nothing earlier, so it and all above it on the stack form a component.
      // Edges {{1}, {0, 2}, {}} give {2} first, then {1, 0}.
      if (low[node] == order[node]) {
        std::vector<std::size_t> component;
        std::size_t member;
        do {
          member = stack.back();
          stack.pop_back();
          on_stack[member] = false;
          component.push_back(member);
        } while (member != node);
        components.push_back(std::move(component));
      }
      frames.pop_back();
      if (!frames.empty()) {
        const std::size_t caller = frames.back().node;
        low[caller] = std::min(low[caller], low[node]);
      }
    }
  }
  return components;
}

}  // namespace vell::validation
