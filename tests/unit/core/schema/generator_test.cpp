// Generation rules that the published documents do not all exercise: enumerations, a record
// without fields met twice, a described any-value field, a record default the writer writes.

#include "core/schema/generator.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "toml/codec.hpp"
#include "unit/core/schema/json_text.hpp"

namespace vell::schema {
namespace {

enum class Colour { kRed, kGreen };

struct Empty {};

struct Leaf {
  Empty empty;
};

// Reaches Colour twice, through colour and tint, and Empty twice, directly and through Leaf, so
// the test shows that a repeated type yields one definition.
struct Node {
  Colour colour = Colour::kRed;
  std::optional<Colour> tint;
  std::vector<Leaf> children;
  toml::FreeValue payload;
  Empty empty;
};

// The tag argument only selects the overload for the record type. The static description is built
// on the first call, and the returned reference stays valid afterwards.
const toml::RecordDescription<Empty>& describe(toml::Tag<Empty>) {
  static const auto description = toml::RecordBuilder<Empty>("Empty").build();
  return description;
}

const toml::RecordDescription<Leaf>& describe(toml::Tag<Leaf>) {
  static const auto description = toml::RecordBuilder<Leaf>("Leaf")
                                      .required("empty", &Leaf::empty, toml::record<Empty>())
                                      .build();
  return description;
}

const toml::RecordDescription<Node>& describe(toml::Tag<Node>) {
  const auto colour =
      toml::enumeration<Colour>("Colour", {{Colour::kRed, "red"}, {Colour::kGreen, "green"}});
  // With ignore_unknown the schema of Node omits additionalProperties, whereas Leaf and Empty get
  // it as false.
  static const auto description =
      toml::RecordBuilder<Node>("Node", {.ignore_unknown = true})
          .required("colour", &Node::colour, colour)
          .optional("tint", &Node::tint, colour)
          .defaulted("children", &Node::children, toml::list(toml::record<Leaf>()),
                     {.written = toml::Written::kNotEmpty})
          .required("payload", &Node::payload, toml::any_value(), {.doc = "Anything."})
          .defaulted("empty", &Node::empty, toml::record<Empty>())
          .build();
  return description;
}

TEST(Generator, EnumerationsEmptyRecordsAndDefaults) {
  Generator generator;
  // The root schema is returned inline, while the types it refers to are collected in the
  // generator, so definitions() is read afterwards.
  const util::JsonValue root = generator.record_schema(describe(toml::Tag<Node>{}));
  // Only colour and payload are required. A default appears for empty, printed as {}, but not for
  // children, which is written only when not empty. The optional tint accepts null beside the
  // Colour reference, and payload takes any value, so it has just its description.
  EXPECT_EQ(testing::compact(root),
            R"({"properties":{"children":{"items":{"$ref":"#/$defs/Leaf"},"type":"array"},)"
            R"("colour":{"$ref":"#/$defs/Colour"},"empty":{"$ref":"#/$defs/Empty","default":{}},)"
            R"("payload":{"description":"Anything."},)"
            R"("tint":{"anyOf":[{"$ref":"#/$defs/Colour"},{"type":"null"}]}},)"
            R"("required":["colour","payload"],"type":"object"})");
  const auto& defs = generator.definitions();
  // Colour, Empty and Leaf; Node is the root and gets no entry.
  ASSERT_EQ(defs.size(), 3u);
  EXPECT_EQ(testing::compact(defs.at("Colour")), R"({"enum":["red","green"],"type":"string"})");
  EXPECT_EQ(testing::compact(defs.at("Empty")),
            R"({"additionalProperties":false,"type":"object"})");
  EXPECT_EQ(testing::compact(defs.at("Leaf")),
            R"({"additionalProperties":false,"properties":{"empty":{"$ref":"#/$defs/Empty"}},)"
            R"("required":["empty"],"type":"object"})");
}

}  // namespace
}  // namespace vell::schema
