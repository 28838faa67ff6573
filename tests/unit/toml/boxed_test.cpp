// A boxed member behaves as an optional value: copies own their value, and equality compares
// values, not where they are kept.

#include "toml/boxed.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

namespace vell::toml {
namespace {

TEST(Boxed, CopiesAreIndependentValues) {
  Boxed<std::string> original = std::string("kept");
  Boxed<std::string> copy = original;
  *copy = "changed";
  EXPECT_EQ(*original, "kept");

  Boxed<std::string> assigned;
  assigned = original;
  // Clearing the source after the assignment shows that the assigned box does not share its
  // storage.
  original.reset();
  ASSERT_TRUE(assigned.has_value());
  EXPECT_EQ(*assigned, "kept");

  Boxed<std::string> moved = std::move(assigned);
  // Only the target of the move is checked; what the source holds afterwards is left open.
  EXPECT_EQ(*moved, "kept");
  moved = std::nullopt;
  EXPECT_FALSE(moved);
}

TEST(Boxed, EqualityComparesPresenceAndValue) {
  const Boxed<std::string> none;
  const Boxed<std::string> a = std::string("a");
  const Boxed<std::string> also_a = std::string("a");
  const Boxed<std::string> b = std::string("b");
  // Two empty boxes are equal. An empty one differs from a full one on either side, so the
  // comparison has to look at presence before it reads a value.
  EXPECT_EQ(none, Boxed<std::string>(std::nullopt));
  EXPECT_EQ(a, also_a);
  EXPECT_FALSE(a == b);
  EXPECT_FALSE(a == none);
  EXPECT_FALSE(none == a);
}

TEST(Boxed, TakesAnOptionalsValueOrItsAbsence) {
  Boxed<std::string> boxed = std::optional<std::string>("given");
  ASSERT_TRUE(boxed.has_value());
  EXPECT_EQ(*boxed, "given");
  // The box holds a value at this point, so assigning an empty optional must clear it and not
  // leave the old text.
  boxed = std::optional<std::string>();
  EXPECT_FALSE(boxed.has_value());
}

}  // namespace
}  // namespace vell::toml
