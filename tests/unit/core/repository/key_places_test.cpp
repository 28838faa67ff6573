// The places loading keeps for findings are the ones the file read again gives: the deepest
// key along each path, its line and its column in characters, whatever the line endings; and
// a place too far to pack is marked as not kept rather than kept wrong.

#include "core/repository/key_places.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/repository/requirement_set.hpp"
#include "repo_test_support.hpp"
#include "toml/editor.hpp"
#include "toml/parser.hpp"

namespace vell::repository {
namespace {

// Keys behind non-ASCII text, in inline tables, dotted, quoted, under headers and arrays of
// tables, with the paths asked for out of text order and several landing on one key.
const std::string kDocument =
    "id = \"SYS-1\"\n"
    "title = \"Gr\u00fc\u00dfe \u2713\"\n"
    "trace.parents = [\"SYS-0\"]\n"
    "validation = { method = \"Pr\u00fcfung \u2014 ok\", stakeholder = \"STK-9\" }\n"
    "\n"
    "[verification]\n"
    "method = \"test\"\n"
    "\n"
    "[[verification.activities]]\n"
    "id = \"VA-1\"\n"
    "\n"
    "[\"odd key\"]\n"
    "\"inner.dot\" = 1\n";

const std::vector<std::string> kPaths = {
    "verification.method", "validation.stakeholder",  "id",         "trace.satisfies",
    "trace.parents",       "verification.activities", "odd key",    "missing",
    "verification.owner",  "validation.method",       "title.more", "",
};

std::string with_crlf(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

TEST(KeyPlacesIn, GiveWhatTheFileReadAgainGivesAtEveryPath) {
  for (const std::string& text : {kDocument, with_crlf(kDocument)}) {
    auto tree = toml::parse(text);
    ASSERT_TRUE(tree.has_value());
    auto again = toml::EditDocument::parse(text);
    ASSERT_TRUE(again.has_value());
    const KeyPlaceRow row = key_places_in(kPaths, tree->table(), text);
    ASSERT_EQ(row.size(), kPaths.size());
    for (std::size_t i = 0; i < kPaths.size(); ++i) {
      std::optional<model::LineCol> expected;
      if (const auto span = again->key_span(kPaths[i])) {
        expected = model::diagnostic::line_col(text, span->begin);
      }
      EXPECT_TRUE(row[i].kept()) << kPaths[i];
      EXPECT_EQ(row[i].at(), expected) << "path '" << kPaths[i] << "'";
    }
  }
}

TEST(KeyPlace, PlacesBeyondThePackedRangeAreNotKept) {
  struct Case {
    model::LineCol at;
    bool kept;
  };
  const Case cases[] = {
      {{1, 1}, true},       {{1, 4095}, true},     {{1, 4096}, false},
      {{1048574, 7}, true}, {{1048575, 7}, false}, {{5000000, 1}, false},
  };
  for (const Case& c : cases) {
    const KeyPlace place = KeyPlace::of(c.at);
    EXPECT_EQ(place.kept(), c.kept) << c.at.line << ":" << c.at.column;
    if (c.kept) {
      EXPECT_EQ(place.at(), c.at);
    }
  }
  EXPECT_TRUE(KeyPlace::none().kept());
  EXPECT_EQ(KeyPlace::none().at(), std::nullopt);
}

// Rows are kept only when the load asks for them, and only for the paths asked for.
TEST(KeyPlaces, AreKeptForLoadedItemsOnlyWhenAsked) {
  testing::ScratchDir dir;
  dir.write(".vell/config.toml", testing::minimal_config());
  const std::string item =
      "id = \"REQ-1\"\ntitle = \"t\"\ncategory = \"SYS\"\ntype = \"Functional\"\n"
      "state = \"Draft\"\npriority = \"Medium\"\nstatement = \"s\"\n\n"
      "[verification]\nmethod = \"Test\"\nlevel = \"System\"\nphase = \"Development\"\n";
  dir.write(".vell/requirements/REQ-1.toml", item);

  auto plain = RequirementSet<>::load_from_repo_root(dir.path());
  ASSERT_TRUE(plain.has_value());
  const model::EntityRef ref(model::RequirementId("REQ-1"));
  EXPECT_FALSE(plain->key_places.find(plain->stored_path_of(ref), "state").kept);

  auto placed = RequirementSet<>::load_from_repo_root(
      dir.path(), LoadOptions{.threads = 0, .key_paths = {"state", "rationale"}});
  ASSERT_TRUE(placed.has_value());
  const KeyLookup state = placed->key_places.find(placed->stored_path_of(ref), "state");
  EXPECT_TRUE(state.kept);
  EXPECT_EQ(state.at, (model::LineCol{5, 1}));
  const KeyLookup rationale = placed->key_places.find(placed->stored_path_of(ref), "rationale");
  EXPECT_TRUE(rationale.kept);
  EXPECT_EQ(rationale.at, std::nullopt);
  EXPECT_FALSE(placed->key_places.find(placed->stored_path_of(ref), "title").kept);
}

}  // namespace
}  // namespace vell::repository
