// Descriptions as data, as a schema generator sees them.

#include <gtest/gtest.h>

#include "toml/codec.hpp"
#include "unit/toml/codec_fixtures.hpp"

namespace vell::toml {
namespace {

// The empty Tag value carries only the type, which selects the describe overload. The result is
// passed on by reference, so the description must outlive this call.
template <class T>
const RecordInfo& info() {
  return describe(Tag<T>{});
}

TEST(CodecDescription, PositionalMinimum) {
  EXPECT_EQ(info<fixture::Approval>().positional_minimum(), 2u);
  EXPECT_EQ(info<fixture::Parameter>().positional_minimum(), 5u);
  EXPECT_EQ(info<fixture::Sizes>().positional_minimum(), 2u);
  EXPECT_EQ(info<fixture::Rules>().positional_minimum(), 1u);
  EXPECT_EQ(info<fixture::Single>().positional_minimum(), 1u);
}

TEST(CodecDescription, FieldsAsData) {
  const RecordInfo& top = info<fixture::Top>();
  EXPECT_EQ(top.name(), "Top");
  EXPECT_FALSE(top.ignores_unknown());
  EXPECT_TRUE(info<fixture::Probe>().ignores_unknown());

  const auto& fields = top.fields();
  // Fatal, because the positions 2, 4 and 5 used below need that many fields. They follow the
  // order of the description, so a field inserted earlier in the fixture shifts them.
  ASSERT_EQ(fields.size(), 11u);
  const FieldInfo& version = fields[2]->info();
  EXPECT_EQ(version.key, "version");
  EXPECT_EQ(version.presence, Presence::kOptional);
  EXPECT_TRUE(version.holds_optional);
  EXPECT_EQ(version.kind.kind, ValueKind::kParsed);
  EXPECT_EQ(version.kind.expected, "a version");

  const FieldInfo& parameters = fields[4]->info();
  EXPECT_EQ(parameters.kind.kind, ValueKind::kList);
  // A list describes its items in a single element, which is itself a full kind and may be a
  // record.
  ASSERT_EQ(parameters.kind.element.size(), 1u);
  EXPECT_EQ(parameters.kind.element[0].kind, ValueKind::kRecord);
  EXPECT_EQ(parameters.kind.element[0].expected, "struct Parameter");
  // record is called to reach the nested description, so it must be checked for null first.
  ASSERT_NE(parameters.kind.element[0].record, nullptr);
  EXPECT_EQ(parameters.kind.element[0].record().name(), "Parameter");
  // An empty list is a default value that can be shown, unlike the default of none at the end of
  // this test.
  EXPECT_EQ(parameters.default_value, util::JsonValue::array());

  const FieldInfo& groups = fields[5]->info();
  EXPECT_EQ(groups.kind.kind, ValueKind::kMap);
  // A map, like a list, describes its values in element 0. at() throws if there is none, which
  // fails the test.
  EXPECT_EQ(groups.kind.element.at(0).expected, "struct Sizes");

  const FieldInfo& padding = info<fixture::Sizes>().fields()[2]->info();
  EXPECT_EQ(padding.kind.expected, "usize");
  EXPECT_EQ(padding.default_value, util::JsonValue(std::size_t{4}));

  const FieldInfo& parents = info<fixture::Rules>().fields()[1]->info();
  EXPECT_EQ(parents.aliases, (std::vector<std::string>{"parent_levels"}));

  // A default of none has no default value to show.
  const FieldInfo& baselined_at = info<fixture::Approval>().fields()[0]->info();
  // The field counts as defaulted although default_value is empty, so a reader of descriptions
  // cannot infer one from the other.
  EXPECT_EQ(baselined_at.presence, Presence::kDefaulted);
  EXPECT_EQ(baselined_at.written, Written::kPresent);
  EXPECT_FALSE(baselined_at.default_value.has_value());
}

}  // namespace
}  // namespace vell::toml
