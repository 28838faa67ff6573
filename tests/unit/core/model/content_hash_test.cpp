// The requirement's content hash: the stored hashes of users' files and evidence depend on its
// exact labels, order and value texts, so the worked examples are pinned in a golden file and
// the fields that must (not) count are checked case by case.

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/model/content_hasher.hpp"
#include "core/model/requirement.hpp"
#include "core/model/requirement_document.hpp"
#include "golden.hpp"

namespace vell::model {
namespace {

// The id, statement, verification level and verification phase set here enter the hash, so editing
// them changes the golden requirement hashes.
Requirement base_requirement() {
  Requirement r;
  r.id = RequirementId("REQ-SYS-0001");
  r.title = "Title";
  r.category = "SYS";
  r.type = "functional";
  r.state = "draft";
  r.priority = "must";
  r.statement = "abc";
  r.verification.method = "Test";
  r.verification.level = "System";
  r.verification.phase = "Development";
  return r;
}

// Feeds the fields in the order given, because order is part of the hash. finish() is called on an
// rvalue, so the hasher is given up there and must not be used again.
std::string hash_fields(const std::vector<std::pair<std::string, std::string>>& fields) {
  ContentHasher hasher;
  for (const auto& [label, value] : fields) hasher.field(label, value);
  return std::move(hasher).finish();
}

// The keys are the names looked up in the golden file, so renaming one here requires the same
// change there. The first three examples feed the hasher directly and the others go through a
// Requirement, which helps tell a change in framing from a change in the choice of fields.
std::map<std::string, std::string> computed_examples() {
  std::map<std::string, std::string> out;
  out["hasher-id-abc"] = hash_fields({{"id", "abc"}});
  out["hasher-id-statement"] = hash_fields({{"id", "NEED-0001"}, {"statement", "abc"}});
  out["hasher-id-statement-stakeholder"] =
      hash_fields({{"id", "NEED-0001"}, {"statement", "abc"}, {"stakeholder", "STK-001"}});

  out["requirement-plain"] = base_requirement().compute_content_hash();

  Requirement linked = base_requirement();
  linked.trace.parents = {RequirementId("REQ-SYS-0000")};
  linked.trace.satisfies = {NeedId("NEED-0001")};
  out["requirement-parent-satisfies"] = linked.compute_content_hash();

  Requirement latency = base_requirement();
  // The values are name, operator, value, unit and tolerance, in that order. The tolerance is a
  // double, and 5.0 enters the hash as the text "5".
  latency.parameters.push_back({"latency", "<=", toml::FreeValue(50), "ms", 5.0});
  out["requirement-latency-parameter"] = latency.compute_content_hash();

  Requirement mode = base_requirement();
  // Covers a string value together with an absent unit and tolerance, where the previous example
  // has both.
  mode.parameters.push_back({"mode", "=", toml::FreeValue("abc"), std::nullopt, std::nullopt});
  out["requirement-mode-parameter"] = mode.compute_content_hash();
  return out;
}

// The golden file is read as pairs of words, a name and then its hash, so neither may contain
// white space.
TEST(ContentHash, WorkedExamplesMatchGolden) {
  std::istringstream golden(testing::read_golden("requirement/content_hash.txt"));
  const auto computed = computed_examples();
  // Counts golden entries to catch the opposite gap from the lookup below: a computed example that
  // the file lacks. With seven examples, a file of six known names passes every lookup but ends
  // with 6 against 7, and an empty file ends with 0.
  std::size_t seen = 0;
  std::string name;
  std::string expected;
  while (golden >> name >> expected) {
    ++seen;
    auto found = computed.find(name);
    // Has to stop the test, because the next line dereferences `found`.
    ASSERT_NE(found, computed.end()) << "golden names an unknown case " << name;
    EXPECT_EQ(found->second, expected) << name;
  }
  EXPECT_EQ(seen, computed.size()) << "every computed example has a golden hash";
}

// One change to the base requirement and whether the hash must stay.
struct Change {
  // Printed on failure, since the changes run in one loop and would otherwise look alike.
  const char* what;
  std::function<void(Requirement&)> apply;
  bool same_hash;
};

// Filled so that each change in the table below has something to act on. The two parents differ,
// so swapping them matters; depends_on is set while derived_from is empty, so a swap moves the
// link from one to the other; and the parameter has neither unit nor tolerance, so adding one is a
// visible change.
Requirement rich_requirement() {
  Requirement r = base_requirement();
  r.trace.parents = {RequirementId("REQ-A"), RequirementId("REQ-B")};
  r.trace.depends_on = {RequirementId("REQ-C")};
  r.trace.satisfies = {NeedId("NEED-1")};
  r.parameters.push_back({"p", "=", toml::FreeValue(1), std::nullopt, std::nullopt});
  return r;
}

// Starts from the same requirement for each change and compares the new hash with the unchanged
// one. Changes marked true touch only descriptive or administrative data; those marked false alter
// something the hash must cover. A field newly added to the hash needs a case here, as does one
// deliberately left out.
TEST(ContentHash, CountsOnlySemanticFields) {
  const std::vector<Change> changes = {
      {"title", [](Requirement& r) { r.title = "Other"; }, true},
      {"category, type, state, priority",
       [](Requirement& r) {
         r.category = "X";
         r.type = "X";
         r.state = "X";
         r.priority = "X";
       },
       true},
      {"criticality, maturity, flags",
       [](Requirement& r) {
         r.criticality = "high";
         r.maturity = "new";
         r.tbd = true;
         r.tbr = true;
       },
       true},
      {"keywords, rationale, assumptions, notes",
       [](Requirement& r) {
         r.keywords = {"k"};
         r.rationale = "why";
         r.assumptions = {"a"};
         r.notes = "n";
       },
       true},
      {"stored content_hash", [](Requirement& r) { r.content_hash = "v1:whatever"; }, true},
      {"conflicts_with, related, external",
       [](Requirement& r) {
         // These three kinds of link stay out of the hash, unlike the parents, depends_on,
         // derived_from, refines and satisfies links tested further down.
         r.trace.conflicts_with = {RequirementId("REQ-X")};
         r.trace.related = {RequirementId("REQ-Y")};
         r.trace.external = {{"issue", "JIRA-1"}};
       },
       true},
      {"owner and success criteria",
       [](Requirement& r) {
         r.verification.owner = "qa";
         r.verification.success_criteria = "all pass";
       },
       true},
      {"activity added",
       [](Requirement& r) {
         VerificationActivity activity;
         activity.id = "VA-1";
         activity.name = "n";
         r.verification.activities.push_back(activity);
       },
       true},
      {"approval", [](Requirement& r) { r.approval.emplace().baselined_by = "ann"; }, true},
      {"validation, risk, allocation",
       [](Requirement& r) {
         r.validation = ValidationSpec{};
         r.risk.emplace().safety_critical = true;
         r.allocation = Allocation{};
       },
       true},
      {"custom", [](Requirement& r) { r.custom["team"] = toml::FreeValue("core"); }, true},
      {"unit absent vs empty", [](Requirement& r) { r.parameters[0].unit = ""; }, true},
      {"id", [](Requirement& r) { r.id = RequirementId("REQ-SYS-0002"); }, false},
      {"statement", [](Requirement& r) { r.statement = "abd"; }, false},
      {"parents reordered",
       [](Requirement& r) { std::swap(r.trace.parents[0], r.trace.parents[1]); }, false},
      {"parent listed twice", [](Requirement& r) { r.trace.parents.push_back(r.trace.parents[0]); },
       false},
      {"depends_on moved to derived_from",
       [](Requirement& r) { std::swap(r.trace.depends_on, r.trace.derived_from); }, false},
      {"refines", [](Requirement& r) { r.trace.refines = {RequirementId("REQ-R")}; }, false},
      {"satisfies", [](Requirement& r) { r.trace.satisfies.clear(); }, false},
      {"verification level", [](Requirement& r) { r.verification.level = "Unit"; }, false},
      {"verification phase", [](Requirement& r) { r.verification.phase = "Ops"; }, false},
      {"parameter operator", [](Requirement& r) { r.parameters[0].op = "<"; }, false},
      {"parameter unit", [](Requirement& r) { r.parameters[0].unit = "ms"; }, false},
      {"parameter tolerance", [](Requirement& r) { r.parameters[0].tolerance = 0.0; }, false},
      {"parameter value as string",
       [](Requirement& r) { r.parameters[0].value = toml::FreeValue("1"); }, false},
  };
  const std::string before = rich_requirement().compute_content_hash();
  for (const Change& change : changes) {
    // A fresh copy for each change keeps them from piling up; otherwise one change that alters the
    // hash would make every later comparison meaningless.
    Requirement changed = rich_requirement();
    change.apply(changed);
    if (change.same_hash) {
      EXPECT_EQ(changed.compute_content_hash(), before) << change.what;
    } else {
      EXPECT_NE(changed.compute_content_hash(), before) << change.what;
    }
  }
}

// Two spellings of one parameter in a file, and whether they hash alike.
struct Spelling {
  const char* first;
  const char* second;
  bool same_hash;
};

// Goes through the file reader, so it tests what a user's spelling turns into after parsing. The
// given lines are appended to the open [[parameters]] table, so they may set value, unit or
// tolerance but must not repeat name or operator. A text that cannot be read gives "failed: " and
// the error instead of a hash.
std::string hash_of_parameter(const std::string& parameter_lines) {
  const std::string text =
      "id = \"R\"\ntitle = \"t\"\ncategory = \"c\"\ntype = \"t\"\nstate = \"s\"\n"
      "priority = \"p\"\nstatement = \"s\"\n\n[verification]\nmethod = \"m\"\nlevel = \"l\"\n"
      "phase = \"p\"\n\n[[parameters]]\nname = \"n\"\noperator = \"=\"\n" +
      parameter_lines;
  auto requirement = read_requirement(text);
  if (!requirement) return "failed: " + requirement.error().render();
  return requirement->compute_content_hash();
}

TEST(ContentHash, ParameterSpellings) {
  // A tolerance is read as a double, so 5 and 5.0 are one number, but a value keeps its TOML type,
  // so 5 and 5.0 differ, as do "5" and 5. Quote style and the order of keys in a table are lost in
  // parsing or sorted away, and an empty unit counts as none.
  const Spelling spellings[] = {
      {"value = 1\ntolerance = 5\n", "value = 1\ntolerance = 5.0\n", true},
      {"value = 5\n", "value = 5.0\n", false},
      {"value = 'abc'\n", "value = \"abc\"\n", true},
      {"value = \"5\"\n", "value = 5\n", false},
      {"value = { b = 1, a = 2 }\n", "value = { a = 2, b = 1 }\n", true},
      {"value = 1\n", "value = 1\nunit = \"\"\n", true},
  };
  for (const Spelling& s : spellings) {
    const std::string first = hash_of_parameter(s.first);
    const std::string second = hash_of_parameter(s.second);
    // Without these checks two identical read failures would count as equal hashes, and two
    // different ones as unequal hashes, so a case could pass without hashing anything.
    ASSERT_EQ(first.rfind("v1:", 0), 0U) << first;
    ASSERT_EQ(second.rfind("v1:", 0), 0U) << second;
    if (s.same_hash) {
      EXPECT_EQ(first, second) << s.first << " vs " << s.second;
    } else {
      EXPECT_NE(first, second) << s.first << " vs " << s.second;
    }
  }
}

// The value and tolerance texts that enter the hash.
TEST(ContentHash, ParameterTexts) {
  struct TextCase {
    toml::FreeValue value;
    std::optional<double> tolerance;
    const char* value_text;
    const char* tolerance_text;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Values are written as TOML, tolerances as plain decimals. So the double 5.0 keeps its point as
  // a value but becomes "5" as a tolerance, and NaN is "nan" in one and "NaN" in the other.
  // Tolerances never use an exponent here: 1e-7 becomes 0.0000001 and 1e20 is written with all its
  // digits. Negative zero keeps its sign, a string containing double quotes moves to single
  // quotes, table keys are sorted, and an absent tolerance gives an empty text.
  const TextCase cases[] = {
      {toml::FreeValue("abc"), 5.0, "\"abc\"", "5"},
      {toml::FreeValue("say \"hi\""), 0.25, "'say \"hi\"'", "0.25"},
      {toml::FreeValue(5.0), 1e-7, "5.0", "0.0000001"},
      {toml::FreeValue(std::int64_t{-3}), -0.0, "-3", "-0"},
      {toml::FreeValue(nan), nan, "nan", "NaN"},
      {toml::FreeValue(true), inf, "true", "inf"},
      {toml::FreeValue(toml::FreeArray{1, "a"}), -inf, "[1, \"a\"]", "-inf"},
      {toml::FreeValue(toml::FreeTable{}), std::nullopt, "{}", ""},
      {toml::FreeValue(toml::FreeTable{{"b", 1}, {"a", toml::FreeArray{}}}), 1e20,
       "{ a = [], b = 1 }", "100000000000000000000"},
  };
  for (const TextCase& c : cases) {
    const Parameter p{"n", "=", c.value, std::nullopt, c.tolerance};
    EXPECT_EQ(value_text(p), c.value_text);
    EXPECT_EQ(tolerance_text(p), c.tolerance_text);
  }
}

TEST(ContentHash, StoringTheHashIsIdempotent) {
  // If the stored hash were itself hashed, each save would produce a new value and no stored hash
  // could ever be confirmed.
  Requirement r = rich_requirement();
  const std::string first = r.compute_content_hash();
  r.content_hash = first;
  EXPECT_EQ(r.compute_content_hash(), first);
  // Three characters of "v1:" plus 64 hex digits of SHA-256.
  EXPECT_EQ(first.size(), 67U);
}

}  // namespace
}  // namespace vell::model
