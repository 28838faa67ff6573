// Orphans are decided by the links alone: which requirements reach a root through parents,
// whatever the identifiers are called and however long or tangled the chains are.

#include "core/validation/orphans.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/validation/cycles.hpp"
#include "memory_set.hpp"

namespace vell::validation {
namespace {

using testing::linked;
using testing::memory_set;

std::vector<std::string> orphan_ids(const repository::RequirementSetData& set) {
  std::vector<std::string> ids;
  for (const model::RequirementId* id : find_orphans(set)) ids.push_back(id->str());
  return ids;
}

TEST(Orphans, FollowsEveryParentNotJustTheFirstUnvisitedOne) {
  // A lists B before C; B's only way up is through A, which is on the way already.
  auto set =
      memory_set({linked("A", "SUB", {"B", "C"}), linked("B", "SUB", {"A"}), linked("C", "ROOT")});
  EXPECT_EQ(orphan_ids(set), std::vector<std::string>{});
}

TEST(Orphans, UnknownParentsAndLoopsWithoutARootLeadNowhere) {
  auto set = memory_set({linked("A", "ROOT", {"X"}), linked("B", "SUB", {"A"}),
                         linked("C", "SUB", {"GONE"}), linked("D", "SUB", {"E"}),
                         linked("E", "SUB", {"D", "E"}), linked("F", "OTHER"),
                         linked("G", "SUB", {"D", "B"})});
  EXPECT_EQ(orphan_ids(set), (std::vector<std::string>{"C", "D", "E", "F"}));
}

TEST(Orphans, WithoutRootCategoriesEveryRequirementIsOne) {
  auto set = memory_set({linked("A", "SUB"), linked("B", "SUB", {"A"})});
  set.config.categories.clear();
  EXPECT_EQ(orphan_ids(set), (std::vector<std::string>{"A", "B"}));
}

// Random link structures, then the same structures under shuffled names: the orphans must be
// the same requirements, since only the links decide.
TEST(Orphans, RenamingNeverChangesWhichRequirementsAreOrphans) {
  std::mt19937 random(20261216);
  constexpr int kNodes = 9;
  for (int round = 0; round < 300; ++round) {
    std::vector<std::vector<int>> parents(kNodes);
    std::vector<bool> root(kNodes);
    for (int node = 0; node < kNodes; ++node) {
      root[static_cast<std::size_t>(node)] = random() % 5 == 0;
      const int count = static_cast<int>(random() % 3);
      for (int i = 0; i < count; ++i) {
        parents[static_cast<std::size_t>(node)].push_back(static_cast<int>(random() % kNodes));
      }
    }
    auto orphans_named = [&](const std::vector<std::string>& names) {
      std::vector<model::Requirement> requirements;
      for (std::size_t node = 0; node < kNodes; ++node) {
        std::vector<std::string> up;
        for (int parent : parents[node]) up.push_back(names[static_cast<std::size_t>(parent)]);
        requirements.push_back(linked(names[node], root[node] ? "ROOT" : "SUB", up));
      }
      std::set<std::size_t> orphans;
      for (const std::string& id : orphan_ids(memory_set(std::move(requirements)))) {
        orphans.insert(
            static_cast<std::size_t>(std::find(names.begin(), names.end(), id) - names.begin()));
      }
      return orphans;
    };
    std::vector<std::string> names;
    for (int node = 0; node < kNodes; ++node) names.push_back("R" + std::to_string(node));
    const std::set<std::size_t> expected = orphans_named(names);
    for (int shuffle = 0; shuffle < 4; ++shuffle) {
      std::shuffle(names.begin(), names.end(), random);
      ASSERT_EQ(orphans_named(names), expected) << "round " << round;
    }
  }
}

std::string numbered(std::size_t n) {
  std::string digits = std::to_string(n);
  return "R" + std::string(6 - digits.size(), '0') + digits;
}

// Neither check may recurse along a chain: a stack frame per link would overflow long before
// a hundred thousand links, and a walk per requirement would take quadratic time.
TEST(Orphans, LongParentChainsAndLargeCyclesNeedNoRecursion) {
  constexpr std::size_t kChain = 100000;
  std::vector<model::Requirement> chain;
  for (std::size_t n = 0; n < kChain; ++n) {
    chain.push_back(n + 1 == kChain ? linked(numbered(n), "ROOT")
                                    : linked(numbered(n), "SUB", {numbered(n + 1)}));
  }
  auto chain_set = memory_set(std::move(chain));
  EXPECT_TRUE(find_orphans(chain_set).empty());
  EXPECT_TRUE(detect_cycles(chain_set).empty());
  chain_set.requirements.rbegin()->second.category = "SUB";
  EXPECT_EQ(find_orphans(chain_set).size(), kChain);

  constexpr std::size_t kCycle = 10000;
  std::vector<model::Requirement> cycle;
  for (std::size_t n = 0; n < kCycle; ++n) {
    cycle.push_back(linked(numbered(n), "SUB", {numbered((n + 1) % kCycle)}));
  }
  auto cycle_set = memory_set(std::move(cycle));
  EXPECT_EQ(find_orphans(cycle_set).size(), kCycle);
  const std::vector<Cycle> cycles = detect_cycles(cycle_set);
  ASSERT_EQ(cycles.size(), 1u);
  ASSERT_EQ(cycles[0].size(), kCycle);
  EXPECT_EQ(cycles[0].front()->str(), numbered(0));
  EXPECT_EQ(cycles[0].back()->str(), numbered(kCycle - 1));

  // Each member's finding carries the whole member list; they must share that one text.
  const std::vector<model::Diagnostic> findings = cycle_findings(cycle_set);
  ASSERT_EQ(findings.size(), kCycle);
  EXPECT_EQ(findings.front().message().size(), findings.back().message().size());
  EXPECT_EQ(&findings.front().message(), &findings.back().message());
}

}  // namespace
}  // namespace vell::validation
