// Allocation of new ids: requirement numbers padded to the configured width, stakeholder and
// need numbers following the longest suffix, activity numbers of two digits at least, and the
// limits past which no id can be formed.

#include "core/repository/id_allocation.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vell::repository {
namespace {

// The views point into the strings of `ids`. A temporary vector passed at the call lives until the
// end of that full expression, which is long enough for the allocation call around it, but the
// result must not be stored beyond that.
std::vector<std::string_view> views(const std::vector<std::string>& ids) {
  return {ids.begin(), ids.end()};
}

TEST(ParseNumericSuffix, Cases) {
  struct Case {
    const char* text;
    std::optional<std::uint64_t> value;
  };
  // One leading plus is allowed, but no minus, space or trailing text. 18446744073709551615 is the
  // largest 64-bit value; one more gives no value instead of wrapping to 0.
  const Case cases[] = {
      {"007", 7},
      {"+12", 12},
      {"18446744073709551615", 18446744073709551615ull},
      {"18446744073709551616", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"-3", std::nullopt},
      {" 12", std::nullopt},
      {"12a", std::nullopt},
      {"++1", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_numeric_suffix(c.text), c.value) << c.text;
}

TEST(NextRequirementId, Cases) {
  struct Case {
    std::vector<std::string> ids;
    const char* expected;
  };
  // The next number is the highest one found plus one, whatever its padding: 1 and 7 give 0008,
  // even when the 7 is written without zeros. Past four digits the number simply grows, as 12345
  // to 12346. Other categories, empty or non-numeric suffixes and a prefix in another case do not
  // count.
  const Case cases[] = {
      {{}, "REQ-SYS-0001"},
      {{"REQ-SYS-0001", "REQ-SYS-0007"}, "REQ-SYS-0008"},
      {{"REQ-SW-0009"}, "REQ-SYS-0001"},
      {{"REQ-SYS-12345"}, "REQ-SYS-12346"},
      {{"REQ-SYS-0001", "REQ-SYS-7"}, "REQ-SYS-0008"},
      {{"REQ-SYS-", "REQ-SYS-x9", "req-SYS-0005"}, "REQ-SYS-0001"},
  };
  const config::Config config;
  for (const Case& c : cases) {
    auto id = next_requirement_id(views(c.ids), config, "SYS");
    ASSERT_TRUE(id.has_value()) << c.expected;
    EXPECT_EQ(*id, c.expected);
  }
}

TEST(NextRequirementId, NeverWrapsOrPadsBeyondTheLimit) {
  config::Config config;
  // The last 64-bit number is taken, so adding one would wrap to 0 and hand out a low id; the call
  // has to fail instead.
  auto at_max = next_requirement_id(views({"REQ-SYS-18446744073709551615"}), config, "SYS");
  ASSERT_FALSE(at_max.has_value());
  EXPECT_EQ(at_max.error().message,
            "no identifier follows `REQ-SYS-18446744073709551615`: its number is the largest one "
            "supported");

  // 65535 is the widest padding that works, giving 8 prefix characters plus 65535 digits. One more
  // is an error, not a silently shorter id.
  config.identification.zero_padding = 65535;
  auto widest = next_requirement_id({}, config, "SYS");
  ASSERT_TRUE(widest.has_value());
  EXPECT_EQ(widest->size(), std::string("REQ-SYS-").size() + 65535);

  config.identification.zero_padding = 65536;
  EXPECT_FALSE(next_requirement_id({}, config, "SYS").has_value());
}

TEST(NextNumberedId, Cases) {
  struct Case {
    std::vector<std::string> ids;
    std::size_t fallback;
    const char* expected;
  };
  // The fallback width applies only when no id has the prefix. Otherwise the width is that of the
  // longest suffix, numeric or not: `alpha` has five characters, so 1 is followed by 00002, and
  // `+7` has two, giving 08. A bare `STK-` gives width 0 and so a plain 1. The suffix too large
  // for 64 bits adds no number but still sets the width to 20, and the number comes from `STK-3`.
  const Case cases[] = {
      {{}, 4, "STK-0001"},
      {{}, 6, "STK-000001"},
      {{"STK-001", "STK-002"}, 4, "STK-003"},
      {{"STK-9", "STK-10"}, 4, "STK-11"},
      {{"STK-99"}, 4, "STK-100"},
      {{"STK-001", "STK-alpha"}, 4, "STK-00002"},
      {{"STK-+7"}, 4, "STK-08"},
      {{"STK-abc"}, 4, "STK-001"},
      {{"stk-5", "SH-1"}, 4, "STK-0001"},
      {{"STK-"}, 4, "STK-1"},
      {{"STK-18446744073709551616", "STK-3"}, 4, "STK-00000000000000000004"},
  };
  for (const Case& c : cases) {
    auto id = next_numbered_id(views(c.ids), "STK-", c.fallback);
    ASSERT_TRUE(id.has_value()) << c.expected;
    EXPECT_EQ(*id, c.expected);
  }
  // `STK-0009` must not push the need number to 10, since only ids with the asked prefix count.
  auto need = next_numbered_id(views({"NEED-0001", "STK-0009"}), "NEED-", 4);
  ASSERT_TRUE(need.has_value());
  EXPECT_EQ(*need, "NEED-0002");
}

TEST(NextNumberedId, LimitsAreErrors) {
  auto at_max = next_numbered_id(views({"STK-18446744073709551615"}), "STK-", 4);
  ASSERT_FALSE(at_max.has_value());
  EXPECT_EQ(at_max.error().message,
            "no identifier follows `STK-18446744073709551615`: its number is the largest one "
            "supported");

  // The suffix holds no number, yet its 65536 characters set the width, so the limit is reached
  // through the ids alone. The last check reaches it through the fallback width.
  auto too_wide = next_numbered_id(views({"STK-" + std::string(65536, 'x')}), "STK-", 4);
  ASSERT_FALSE(too_wide.has_value());
  EXPECT_EQ(too_wide.error().message,
            "cannot pad a new `STK-` identifier to 65536 digits; at most 65535 are supported");

  EXPECT_FALSE(next_numbered_id({}, "NEED-", 70000).has_value());
}

// Only the ids of the activities differ between callers; the shared name `n` plays no part in the
// expected results.
model::Requirement requirement_with(const char* id, std::vector<const char*> activities) {
  model::Requirement r;
  r.id = model::RequirementId(id);
  for (const char* activity : activities) {
    model::VerificationActivity added;
    added.id = activity;
    added.name = "n";
    r.verification.activities.push_back(added);
  }
  return r;
}

TEST(NextActivityId, Cases) {
  const config::Config config;
  std::map<model::RequirementId, model::Requirement> none;
  std::map<model::RequirementId, model::Requirement> loaded;
  // The activity belongs to requirement 0002 but carries the stem of 0001, so it collides with the
  // next id for 0001 only if the whole set is searched.
  loaded[model::RequirementId("REQ-SYS-0002")] =
      requirement_with("REQ-SYS-0002", {"VA-SYS-0001-03"});

  EXPECT_EQ(next_activity_id(none, config, requirement_with("REQ-SYS-0001", {})), "VA-SYS-0001-01");
  // Starts after the requirement's own count even when lower numbers are free.
  EXPECT_EQ(next_activity_id(none, config, requirement_with("REQ-SYS-0001", {"a", "b"})),
            "VA-SYS-0001-03");
  // An id used by any requirement of the set is skipped.
  EXPECT_EQ(next_activity_id(loaded, config, requirement_with("REQ-SYS-0001", {"a", "b"})),
            "VA-SYS-0001-04");
  // An id without the `REQ-` start goes into the activity id whole.
  EXPECT_EQ(next_activity_id(none, config, requirement_with("FOO", {})), "VA-FOO-01");

  // With 99 activities the search starts at 100. Two digits are a minimum, so the number widens
  // and is not cut.
  std::vector<const char*> ninety_nine(99, "x");
  EXPECT_EQ(next_activity_id(none, config, requirement_with("REQ-SYS-0001", ninety_nine)),
            "VA-SYS-0001-100");
}

TEST(DefaultPriority, Cases) {
  struct Case {
    std::vector<std::string> levels;
    const char* expected;
  };
  // A level spelled `medium` in any case wins and is returned as configured. Without one, the
  // entry at index size / 2 is taken: 3 / 2 = 1 gives `P2`, and 2 / 2 = 1 gives `Low`. `Mediums`
  // is no match, and an empty list falls back to `Medium`.
  const Case cases[] = {
      {{"Critical", "High", "MEDIUM", "Low"}, "MEDIUM"},
      {{"P1", "P2", "P3"}, "P2"},
      {{"High", "Low"}, "Low"},
      {{}, "Medium"},
      {{"Mediums", "x"}, "x"},
  };
  for (const Case& c : cases) EXPECT_EQ(default_priority(c.levels), c.expected);
}

TEST(DefaultLevel, Cases) {
  config::Config config;
  config.verification.levels = {"Unit", "Integration", "System"};
  EXPECT_EQ(default_level(config, "SYS"), "System");  // no categories: every one is top
  // From here `SYS` is the top category, having the lowest level number. `SW` lies below it, and
  // `HW`, which is not configured, is treated as below the top as well.
  config.categories["SYS"].level = 1;
  config.categories["SW"].level = 2;
  EXPECT_EQ(default_level(config, "SYS"), "System");
  EXPECT_EQ(default_level(config, "SW"), "Unit");
  EXPECT_EQ(default_level(config, "HW"), "Unit");
  // Without a `System` level the top category gets the first entry, `Acceptance`, and not the last
  // one.
  config.verification.levels = {"Acceptance", "Unit"};
  EXPECT_EQ(default_level(config, "SYS"), "Acceptance");
  // With no levels configured, top and lower categories alike get `System`.
  config.verification.levels.clear();
  EXPECT_EQ(default_level(config, "SYS"), "System");
  EXPECT_EQ(default_level(config, "SW"), "System");
}

}  // namespace
}  // namespace vell::repository
