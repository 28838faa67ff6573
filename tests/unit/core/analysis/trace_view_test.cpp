// The trace view walks only `trace.parents`, upwards and downwards, in discovery order.

#include "core/analysis/trace_view.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "set_fixture.hpp"

namespace vell::analysis {
namespace {

using testing::add;
using testing::empty_set;
using testing::ids;
using testing::requirement;

// One walk to check: the requirements to store, the id to ask for, and both expected lists. The
// lists are compared as vectors, so a right set in the wrong order fails.
struct Case {
  const char* name;
  std::vector<model::Requirement> requirements;
  const char* query;
  std::vector<model::RequirementId> ancestors;
  std::vector<model::RequirementId> descendants;
};

// Every trace list but `parents`, all pointing from A to B.
model::Requirement linked_every_other_way() {
  model::Requirement a = requirement("A");
  a.trace.derived_from = ids({"B"});
  a.trace.refines = ids({"B"});
  a.trace.conflicts_with = ids({"B"});
  a.trace.depends_on = ids({"B"});
  a.trace.related = ids({"B"});
  // The need id has the same text as requirement B, so a walk that matched on text alone would
  // wrongly reach B.
  a.trace.satisfies = {model::NeedId("B")};
  return a;
}

TEST(TraceView, FollowsParentsInDiscoveryOrder) {
  // An id is listed when it is first discovered, but the last one listed is expanded first. In the
  // second case X lists P and Q, then Q is expanded and adds S, and P adds R last, giving P, Q, S,
  // R. The starting id counts as seen, which is what ends the cycle case.
  const std::vector<Case> cases = {
      {"ancestors depth first, last pushed taken first",
       {requirement("A", {"B", "C"}), requirement("B", {"D"}), requirement("C", {"E"}),
        requirement("D"), requirement("E")},
       "A",
       ids({"B", "C", "E", "D"}),
       {}},
      {"descendants from the children index in id order",
       {requirement("P", {"X"}), requirement("Q", {"X"}), requirement("R", {"P"}),
        requirement("S", {"Q"}), requirement("X")},
       "X",
       {},
       ids({"P", "Q", "S", "R"})},
      {"both directions around a middle requirement",
       {requirement("A"), requirement("M", {"A"}), requirement("Z", {"M"})},
       "M",
       ids({"A"}),
       ids({"Z"})},
      {"no links at all", {requirement("A"), requirement("B")}, "A", {}, {}},
      {"a cycle never lists the requirement itself",
       {requirement("A", {"B"}), requirement("B", {"A"})},
       "A",
       ids({"B"}),
       ids({"B"})},
      {"a parent reached along two paths is listed once",
       {requirement("A", {"B", "C"}), requirement("B", {"D"}), requirement("C", {"D"}),
        requirement("D")},
       "A",
       ids({"B", "C", "D"}),
       {}},
      {"a child reached along two paths is listed once",
       {requirement("A", {"D"}), requirement("B", {"A", "D"}), requirement("D")},
       "D",
       {},
       ids({"A", "B"})},
      {"a missing parent is listed and not followed",
       {requirement("A", {"GONE", "B"}), requirement("B")},
       "A",
       ids({"GONE", "B"}),
       {}},
      {"other trace lists are not followed",
       {linked_every_other_way(), requirement("B")},
       "A",
       {},
       {}},
      {"nor followed backwards", {linked_every_other_way(), requirement("B")}, "B", {}, {}},
  };
  for (const Case& c : cases) {
    auto set = empty_set();
    // add takes its vector by value, so the const case is copied and stays intact.
    add(set, c.requirements);
    const auto view = trace_view(set, model::RequirementId(c.query));
    ASSERT_TRUE(view.has_value()) << c.name;
    EXPECT_EQ(view->ancestors, c.ancestors) << c.name;
    EXPECT_EQ(view->descendants, c.descendants) << c.name;
  }
}

TEST(TraceView, UnknownIdIsRequirementNotFound) {
  auto set = empty_set();
  // GONE is known to the set merely as a parent of A. It may appear in a list of ancestors, yet
  // asking for its own view has to fail.
  add(set, {requirement("A", {"GONE"})});
  // A dangling parent id is no requirement either.
  for (const char* id : {"GONE", "a", "NOPE-1"}) {
    const auto view = trace_view(set, model::RequirementId(id));
    ASSERT_FALSE(view.has_value()) << id;
    // Checks the kind of error as well as its text, so another error with the same message would
    // not pass.
    ASSERT_NE(view.error().get_if<model::errors::RequirementNotFound>(), nullptr);
    EXPECT_EQ(view.error().message(), "requirement `" + std::string(id) + "` not found");
  }
}

TEST(TraceView, WalksAHundredThousandLongChainWithoutRecursion) {
  // Deep enough that a walk using one call frame per level would risk running out of stack.
  constexpr int kLength = 100000;
  auto set = empty_set();
  auto name = [](int index) { return "R" + std::to_string(index); };
  for (int index = 0; index < kLength; ++index) {
    model::Requirement item;
    item.id = model::RequirementId(name(index));
    // R0 has no parent and is the top; each later item hangs below the one before it, so R99999 is
    // the bottom.
    if (index > 0) item.trace.parents = {model::RequirementId(name(index - 1))};
    set.requirements.emplace(item.id, std::move(item));
  }

  const auto bottom = trace_view(set, model::RequirementId(name(kLength - 1)));
  ASSERT_TRUE(bottom.has_value());
  // The requirement itself is not counted, which leaves 99999. Braces accept the int here because
  // the value is a constant known to fit.
  ASSERT_EQ(bottom->ancestors.size(), std::size_t{kLength - 1});
  // With a single parent per level there is nothing to reorder, so the list runs from the nearest,
  // R99998, to the farthest, R0.
  EXPECT_EQ(bottom->ancestors.front().str(), name(kLength - 2));
  EXPECT_EQ(bottom->ancestors.back().str(), name(0));
  EXPECT_TRUE(bottom->descendants.empty());

  const auto top = trace_view(set, model::RequirementId(name(0)));
  ASSERT_TRUE(top.has_value());
  // The same chain seen from R0, now through the children index: nearest child first, and again
  // without the starting item.
  ASSERT_EQ(top->descendants.size(), std::size_t{kLength - 1});
  EXPECT_EQ(top->descendants.front().str(), name(1));
  EXPECT_EQ(top->descendants.back().str(), name(kLength - 1));
}

}  // namespace
}  // namespace vell::analysis
