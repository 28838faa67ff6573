/*
 * Checks a table of enum members and their names in both directions, partly at compile time, with
 * lookups that find nothing and tables that are incomplete or out of order.
 */
#include "util/name_table.hpp"

#include <gtest/gtest.h>

namespace vell::util {
namespace {

enum class Fruit { kApple, kPear, kQuince };
constexpr NameEntry<Fruit> kFruitNames[] = {
    {"apple", Fruit::kApple}, {"pear", Fruit::kPear}, {"quince", Fruit::kQuince}};

TEST(NameTable, ReadsBothWaysAndKnowsWhatItLacks) {
  static_assert(name_of(kFruitNames, Fruit::kPear) == "pear");
  static_assert(names_every_member(kFruitNames, 3));
  static_assert(!names_every_member(kFruitNames, 4));
  EXPECT_EQ(member_named(kFruitNames, "quince"), Fruit::kQuince);
  EXPECT_EQ(member_named(kFruitNames, "Quince"), std::nullopt);
  EXPECT_EQ(member_named(kFruitNames, ""), std::nullopt);
  constexpr NameEntry<Fruit> kOutOfOrder[] = {{"pear", Fruit::kPear}, {"apple", Fruit::kApple}};
  // Two entries for a count of two, but apple, with value 0, comes second: order matters too.
  static_assert(!names_every_member(kOutOfOrder, 2));
  EXPECT_EQ(name_of(kOutOfOrder, Fruit::kQuince), "");
}

}  // namespace
}  // namespace vell::util
