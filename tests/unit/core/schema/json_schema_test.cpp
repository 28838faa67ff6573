// The documents of the file kinds: printed text, kind lookup, references.

#include "core/schema/json_schema.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "core/schema/file_kinds.hpp"
#include "unit/core/schema/json_text.hpp"

namespace vell::schema {
namespace {

using util::JsonValue;

constexpr const char* kKinds[] = {"config", "requirement", "need", "stakeholder", "evidence"};

TEST(JsonSchema, DocumentsMatchGolden) {
  for (const char* kind : kKinds) {
    const auto document = json_schema(kind);
    ASSERT_TRUE(document) << kind;
    // The printed text has no final newline but the golden file does, so one is added before
    // comparing.
    EXPECT_EQ(testing::pretty(*document) + "\n", testing::read_golden(std::string(kind) + ".json"))
        << kind;
  }
}

TEST(JsonSchema, KindsAreExactTexts) {
  // Lookup neither folds case nor trims: apart from the empty text, these are near misses of a
  // kind's name, and both lookups must refuse them.
  for (const char* text : {"Config", "REQUIREMENT", " need", "need ", "", "stakeholders",
                           "requirement\n", "config.toml"}) {
    EXPECT_FALSE(json_schema(text)) << '"' << text << '"';
    EXPECT_EQ(find_file_kind(text), nullptr) << '"' << text << '"';
  }
}

TEST(JsonSchema, KindTableOrderAndFiles) {
  std::string rows;
  // Joins the table into one text, so a changed order, name, file pattern or number of kinds shows
  // up in a single comparison.
  for (const FileKind& kind : file_kinds()) {
    rows += std::string(kind.name) + " " + std::string(kind.file) + "\n";
  }
  EXPECT_EQ(rows,
            "config .vell/config.toml\n"
            "requirement .vell/requirements/**/<ID>.toml\n"
            "need .vell/needs/<ID>.toml\n"
            "stakeholder .vell/stakeholders/<ID>.toml\n"
            "evidence .vell/evidence.toml\n");
}

// Every "$ref" names an entry of the same document's "$defs", and every entry is used.
TEST(JsonSchema, ReferencesStayInsideTheirDocument) {
  for (const char* kind : kKinds) {
    const auto document = json_schema(kind);
    ASSERT_TRUE(document);
    const JsonValue::Object& defs = document->as_object().at("$defs").as_object();
    std::set<std::string> referenced;
    // A std::function lets the lambda call itself by name. A failed ASSERT inside it returns from
    // the current call of walk, not from the test.
    std::function<void(const JsonValue&)> walk = [&](const JsonValue& value) {
      if (value.kind() == JsonValue::Kind::kArray) {
        for (const JsonValue& item : value.as_array()) walk(item);
      } else if (value.kind() == JsonValue::Kind::kObject) {
        for (const auto& [key, item] : value.as_object()) {
          if (key == "$ref") {
            const std::string& target = item.as_string();
            ASSERT_EQ(target.rfind("#/$defs/", 0), 0u) << kind << ": " << target;
            // The prefix is 8 characters long, so "#/$defs/Leaf" gives "Leaf".
            referenced.insert(target.substr(8));
          } else {
            walk(item);
          }
        }
      }
    };
    // The walk starts at the document itself and so covers "$defs" too, which counts references
    // between definitions. It records references without following them, so definitions that refer
    // to each other cannot make it loop.
    walk(*document);
    std::set<std::string> names;
    for (const auto& [name, entry] : defs) {
      names.insert(name);
      // A definition is a part of the document, so it must not carry a title or $schema of its
      // own.
      EXPECT_FALSE(entry.as_object().contains("title")) << kind << ": " << name;
      EXPECT_FALSE(entry.as_object().contains("$schema")) << kind << ": " << name;
    }
    EXPECT_EQ(referenced, names) << kind;
  }
}

TEST(JsonSchema, EachCallBuildsAnEqualDocument) {
  for (const char* kind : kKinds) EXPECT_EQ(json_schema(kind), json_schema(kind)) << kind;
}

}  // namespace
}  // namespace vell::schema
