/*
 * Wraps three kinds of identifier in one reference type and checks its kind, equality, printing
 * and JSON. Text output shows the identifier alone, so the kind is visible only through kind() or
 * in JSON. There are two JSON routes, and they order the keys differently.
 */
#include "core/model/entity_ref.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "golden.hpp"
#include "util/json_writer.hpp"

namespace vell::model {
namespace {

using testing::pretty_json;

TEST(EntityRefTest, KindsAndTheirWords) {
  struct Case {
    EntityRef ref;
    EntityKind kind;
    std::string_view word;
  };
  const Case cases[] = {
      {RequirementId("KELO-SYS-0001"), EntityKind::kRequirement, "requirement"},
      {NeedId("NEED-0001"), EntityKind::kNeed, "need"},
      {StakeholderId("STK-001"), EntityKind::kStakeholder, "stakeholder"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.ref.kind(), c.kind);
    EXPECT_EQ(kind_name(c.ref.kind()), c.word);
  }
}

// The kind takes part in equality, so a need and a requirement that share the text X-1 never
// match.
TEST(EntityRefTest, EqualTextsOfDifferentKindsDiffer) {
  EXPECT_NE(EntityRef(RequirementId("X-1")), EntityRef(NeedId("X-1")));
  EXPECT_EQ(EntityRef(NeedId("X-1")), EntityRef(NeedId("X-1")));
}

TEST(EntityRefTest, PrintsTheIdentifierAlone) {
  const EntityRef ref(StakeholderId("STK-001"));
  EXPECT_EQ(fmt::format("{}", ref), "STK-001");
  // The width of 12 adds no padding: the bar follows the identifier directly.
  EXPECT_EQ(fmt::format("{:>12}|", ref), "STK-001|");
  std::ostringstream out;
  out << ref;
  EXPECT_EQ(out.str(), "STK-001");
}

TEST(EntityRefTest, RecordJsonPutsKindFirst) {
  EXPECT_EQ(pretty_json(EntityRef(StakeholderId("STK-001"))),
            "{\n  \"kind\": \"stakeholder\",\n  \"id\": \"STK-001\"\n}");
  EXPECT_EQ(pretty_json(EntityRef(NeedId("NEED-0001"))),
            "{\n  \"kind\": \"need\",\n  \"id\": \"NEED-0001\"\n}");
}

// The generic value gives id before kind, the reverse of the direct writer above. Text from the
// two routes therefore cannot be compared byte for byte.
TEST(EntityRefTest, GenericValuePrintsIdFirst) {
  const util::JsonValue value = to_json_value(EntityRef(StakeholderId("STK-001")));
  EXPECT_EQ(util::to_json_text(value), "{\n  \"id\": \"STK-001\",\n  \"kind\": \"stakeholder\"\n}");
  EXPECT_EQ(util::to_json_text(value, util::JsonStyle::kCompact),
            R"({"id":"STK-001","kind":"stakeholder"})");
}

}  // namespace
}  // namespace vell::model
