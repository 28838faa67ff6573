// The component routine works without recursion yet must emit the components in exactly the
// order of the textbook recursive form, since that order decides the order of cycle findings.

#include "core/validation/components.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

namespace vell::validation {
namespace {

using Graph = std::vector<std::vector<std::size_t>>;
using Components = std::vector<std::set<std::size_t>>;

// The recursive form, following each node's edges from the last to the first.
class RecursiveTarjan {
 public:
  // The constructor does the whole search, starting from each node not yet reached, in ascending
  // order. The result is complete when it returns.
  explicit RecursiveTarjan(const Graph& graph)
      : graph_(graph), order_(graph.size(), kNone), low_(graph.size()), on_(graph.size()) {
    for (std::size_t node = 0; node < graph.size(); ++node) {
      if (order_[node] == kNone) visit(node);
    }
  }
  Components components;

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  void visit(std::size_t node) {
    order_[node] = low_[node] = next_++;
    stack_.push_back(node);
    on_[node] = true;
    for (auto edge = graph_[node].rbegin(); edge != graph_[node].rend(); ++edge) {
      if (order_[*edge] == kNone) {
        visit(*edge);
        // low_ holds the smallest visit number found reachable among open nodes, so the child's
        // value is passed up once its visit ends.
        low_[node] = std::min(low_[node], low_[*edge]);
      } else if (on_[*edge]) {
        // Only nodes still on the stack count: a popped one belongs to a finished component, and
        // its number would hide that this node is a root.
        low_[node] = std::min(low_[node], order_[*edge]);
      }
    }
    // A lower value means the node belongs with an earlier one, so it stays on the stack until
    // that one pops it.
    if (low_[node] != order_[node]) return;
    std::set<std::size_t> component;
    std::size_t member;
    do {
      member = stack_.back();
      stack_.pop_back();
      on_[member] = false;
      component.insert(member);
    } while (member != node);
    components.push_back(component);
  }

  const Graph& graph_;
  std::vector<std::size_t> order_, low_;
  std::vector<bool> on_;
  std::vector<std::size_t> stack_;
  std::size_t next_ = 0;
};

Components as_sets(const std::vector<std::vector<std::size_t>>& components) {
  Components sets;
  // Sets drop the order of members within a component but keep the order of the components.
  for (const auto& component : components) sets.emplace_back(component.begin(), component.end());
  return sets;
}

TEST(Components, FollowEdgesFromTheLastAndComeOutBeforeWhatLinksToThem) {
  // 0 links to 1 then 2; 2 is followed first, so its component is emitted first.
  const Graph graph = {{1, 2}, {3}, {}, {1}};
  // After {2}, the edge to 1 leads to 3 and back to 1, closing {1, 3}; 0 ends last because it
  // links to both.
  EXPECT_EQ(as_sets(strongly_connected_components(graph)), (Components{{2}, {1, 3}, {0}}));
}

TEST(Components, MatchTheRecursiveFormOnRandomGraphs) {
  // The fixed seed gives the same 500 graphs on each run, with 1 to 12 nodes and 0 to 3 edges per
  // node. Self-links and repeated edges can occur.
  std::mt19937 random(7);
  for (int round = 0; round < 500; ++round) {
    const std::size_t nodes = 1 + random() % 12;
    Graph graph(nodes);
    for (auto& edges : graph) {
      const std::size_t count = random() % 4;
      for (std::size_t i = 0; i < count; ++i) edges.push_back(random() % nodes);
    }
    ASSERT_EQ(as_sets(strongly_connected_components(graph)), RecursiveTarjan(graph).components)
        << "round " << round;
  }
}

TEST(Components, DeepGraphsNeedNoRecursion) {
  constexpr std::size_t kNodes = 200000;
  Graph chain(kNodes);
  // Each node links to the next and the last has no edge, so a recursive search would nest 200000
  // calls, and the last node finishes first.
  for (std::size_t node = 0; node + 1 < kNodes; ++node) chain[node].push_back(node + 1);
  const auto components = strongly_connected_components(chain);
  ASSERT_EQ(components.size(), kNodes);
  EXPECT_EQ(components.front(), std::vector<std::size_t>{kNodes - 1});

  // The link back to 0 closes the chain into one cycle, so the 200000 components become one.
  chain[kNodes - 1].push_back(0);
  EXPECT_EQ(strongly_connected_components(chain).size(), 1u);
}

}  // namespace
}  // namespace vell::validation
