/*
 * Runs small tables of links and results through match_results and compares the returned runs,
 * flattened to text, with one expected string per row. Rows are written in two shorthand structs;
 * make_links and make_results turn them into the real types and render turns the answer back into
 * text, so a table row shows the whole path from input to output. The remaining tests call
 * same_file, contains_word and write_json directly, with no links or results around them. The rows
 * are positional, so the order of the shorthand members matters.
 */
#include "core/evidence/match_results.hpp"

#include <gtest/gtest.h>

namespace vell::evidence {
namespace {

// Shorthand for a link, filled by position. The hash comes fourth and defaults to "h1", so rows
// that do not care about hashes end in "hash h1", while a row that sets the suite, the case or the
// group has to spell the hash out first.
struct L {
  std::string activity;
  std::string path;
  std::optional<std::string> test_name;
  // Reaches the link only when test_name is set; make_links drops it otherwise.
  std::optional<std::string> hash = "h1";
  std::optional<std::string> suite = {};
  std::optional<std::string> case_name = {};
  bool group = false;
};

// Shorthand for a result. The state stands before value_param here, the reverse of the order in
// which make_results passes them on, so that rows can set a state without naming a parameter. A
// row with a parameter must therefore write kPassed explicitly.
struct R {
  std::string name;
  std::string classname = "";
  std::optional<std::string> file = {};
  TestState state = TestState::kPassed;
  std::optional<std::string> value_param = {};
};

// Numbers the links by their position in the table, starting at 1. Expected texts depend on it: in
// "src/y.ts:2 test_b" the 2 is there because the link is the second row, so reordering links
// changes the expected ambiguity text.
std::vector<scan::SourceLink> make_links(const std::vector<L>& specs) {
  std::vector<scan::SourceLink> links;
  std::size_t line = 1;
  for (const L& s : specs) {
    scan::SourceLink link;
    link.activity = s.activity;
    link.path = s.path;
    link.line = line++;
    link.test_name = s.test_name;
    link.suite = s.suite;
    link.case_name = s.case_name;
    link.group = s.group;
    // A link without a test gets neither a test line nor a hash, even though the shorthand carries
    // the default "h1". The row that expects "hash -" relies on this.
    if (s.test_name) {
      link.test_line = link.line + 1;
      link.source_hash = s.hash;
    }
    links.push_back(std::move(link));
  }
  return links;
}

// The braces fill TestResult by position, with value_param ahead of state. A change to the member
// order of either struct has to be carried over here.
std::vector<TestResult> make_results(const std::vector<R>& specs) {
  std::vector<TestResult> results;
  for (const R& s : specs) results.push_back({s.name, s.classname, s.file, s.value_param, s.state});
  return results;
}

// The separator depends on whether anything has been written yet: {"a", "b"} gives "a, b", and an
// empty list gives "", which render shows as "[]".
std::string join(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& text : texts) out += (out.empty() ? "" : ", ") + text;
  return out;
}

// Writes one line per activity, in the map's key order, so expected texts list VA-1 before VA-2
// whatever order the links came in. An empty map gives "", which is how a row says that no run
// exists at all. The tests list is printed even when empty, but missing and ambiguous appear only
// when they hold something.
std::string render(const std::map<std::string, ActivityRun>& runs) {
  std::string out;
  for (const auto& [activity, run] : runs) {
    out += activity + ": tests [" + join(run.tests) + "]" + (run.any_failed ? " failed" : "");
    if (!run.missing.empty()) out += " missing [" + join(run.missing) + "]";
    // a.link is already a complete label of path, line and test name, such as "src/x.py:1 test_a".
    for (const Ambiguity& a : run.ambiguous) out += " ambiguous " + a.link + " [" + join(a.candidates) + "]";
    // An absent hash prints as "-", so it cannot be mistaken for a present one that the row forgot
    // to expect.
    out += " hash " + run.tests_hash.value_or("-") + "\n";
  }
  return out;
}

// One table row, shared by the two table tests below. Links and results stay in shorthand until
// the loop converts them.
struct MatchCase {
  const char* what;
  std::vector<L> links;
  std::vector<R> results;
  std::string expected;
};

// Separates three outcomes that look alike: an activity whose links meet no result has no run, a
// link that meets only skipped results is missing inside a run, and a link met in two classes is
// ambiguous and adds nothing to tests.
TEST(MatchResultsTest, JoinsLinksAndResultsIntoRuns) {
  // Results that must be passed over are often marked failed: if the matcher picked one by
  // mistake, " failed" would show up in the text.
  const auto failed = TestState::kFailed;
  const auto skipped = TestState::kSkipped;
  // Several rows give their input out of order on purpose. Hashes h2 and h1 come out as "h1+h2",
  // and classes x.B and x.A as "[x.A::test_a, x.B::test_a]". In the row on reported files, "
  // failed" can only come from the backslash path, which proves that this path was accepted; had
  // K3 or K4 been accepted too, the link would have had several candidate classes. Candidates are
  // class and name without the file, which is why class C in two files is not ambiguous.
  const MatchCase cases[] = {
      {"no matched link, no run; links without a test, no run",
       {{"VA-1", "t.py", "test_a"}, {"VA-2", "t.py", std::nullopt}},
       {{"test_other"}},
       ""},
      {"one link matched, the other missing",
       {{"VA-1", "tests/t.py", "test_a", "h2"}, {"VA-1", "tests/t.py", "test_b", "h1"}},
       {{"test_a", "tests.t"}},
       "VA-1: tests [tests/t.py::test_a] missing [test_b] hash h1+h2\n"},
      {"all results skipped: missing, but the run exists",
       {{"VA-1", "t.py", "test_a"}},
       {{"test_a", "t", {}, skipped}},
       "VA-1: tests [] missing [test_a] hash h1\n"},
      {"same test in two classes is ambiguous",
       {{"VA-1", "src/x.py", "test_a"}, {"VA-2", "src/y.ts", "test_b"}},
       {{"test_a", "x.B"}, {"test_a", "x.A"}, {"test_b", "pkg.B"}, {"test_b", "pkg.A"}},
       "VA-1: tests [] ambiguous src/x.py:1 test_a [x.A::test_a, x.B::test_a] hash h1\n"
       "VA-2: tests [] ambiguous src/y.ts:2 test_b [pkg.A::test_b, pkg.B::test_b] hash h1\n"},
      {"an ambiguity names the link's path as written",
       {{"VA-1", "src\\x.ts", "test_a"}},
       {{"test_a", "pkg.B"}, {"test_a", "pkg.A"}},
       "VA-1: tests [] ambiguous src\\x.ts:1 test_a [pkg.A::test_a, pkg.B::test_a] hash h1\n"},
      {"a class whose stem runs on into a vowel sign names another file",
       {{"VA-1", "tests/test_api.ts", "test_a"}, {"VA-2", "tests/test_api.py", "test_a"}},
       {{"test_a", "tests.test_api\u0BBE"}, {"test_a", "other.TestX"}},
       "VA-1: tests [] ambiguous tests/test_api.ts:1 test_a [other.TestX::test_a, "
       "tests.test_api\u0BBE::test_a] hash h1\n"},
      {"a rerun that passed and failed is one entry and fails",
       {{"VA-1", "t.py", "test_a"}},
       {{"test_a", "t"}, {"test_a", "t", {}, failed}},
       "VA-1: tests [t.py::test_a] failed hash h1\n"},
      {"two files, one candidate: not ambiguous",
       {{"VA-1", "tests/test_x.py", "test_a"}},
       {{"test_a", "C", "tests/test_x.py"}, {"test_a", "C", "/ci/work/tests/test_x.py"}},
       "VA-1: tests [tests/test_x.py::test_a] hash h1\n"},
      {"group links are never ambiguous",
       {{"VA-1", "p.ts", "Parser", "h1", {}, {}, true}},
       {{"Parser > a", "x"}, {"Parser > b", "y"}},
       "VA-1: tests [p.ts::a, p.ts::b] hash h1\n"},
      {"reported files must name the link's file",
       {{"VA-1", "tests/test_x.py", "test_a"}},
       {{"test_a", "K", "./tests/test_x.py"}, {"test_a", "K", "tests\\test_x.py", failed},
        {"test_a", "K3", "other/test_y.py", failed}, {"test_a", "K4", "./", failed}},
       "VA-1: tests [tests/test_x.py::test_a] failed hash h1\n"},
      {"results from the link's file are preferred",
       {{"VA-1", "tests/test_api.py", "test_a"}},
       {{"test_a", "tests.test_api.TestX"}, {"test_a", "other.TestX", {}, failed}},
       "VA-1: tests [tests/test_api.py::test_a] hash h1\n"},
      {"path text in the name counts as plausible",
       {{"VA-1", "src/lib.ts", "works"}},
       {{"src/lib.ts > works", "jest"}, {"works", "other", {}, failed}},
       "VA-1: tests [src/lib.ts::works] hash h1\n"},
      {"Rust unit test prefers results not from integration tests",
       {{"VA-1", "src/lib.rs", "it_adds"}, {"VA-2", "tests/api.rs", "it_adds"}},
       {{"it_adds", "crate::math"}, {"it_adds", "crate::api", {}, failed}},
       "VA-1: tests [src/lib.rs::it_adds] hash h1\nVA-2: tests [tests/api.rs::it_adds] failed hash h1\n"},
      {"Rust integration test accepts the integration class",
       {{"VA-1", "tests/cli.rs", "runs"}},
       {{"runs", "integration"}, {"runs", "crate::other", {}, failed}},
       "VA-1: tests [tests/cli.rs::runs] hash h1\n"},
      {"test entries: describe chain, suite, value parameter",
       {{"VA-1", "p.ts", "it works"},
        {"VA-2", "s.cc", "test_y", "h1", "S"},
        {"VA-3", "f.cc", "Foo", "h1", {}, "7"},
        {"VA-4", "g.cc", "Bar", "h1", {}, "x"}},
       {{"A > B > it works", "p"},
        {"S.test_y", "x"},
        {"Foo/0", "f", {}, TestState::kPassed, "7"},
        {"Bar/x", "g", {}, TestState::kPassed, "7"}},
       "VA-1: tests [p.ts::it works] hash h1\nVA-2: tests [s.cc::test_y] hash h1\n"
       "VA-3: tests [f.cc::Foo/7] hash h1\nVA-4: tests [g.cc::Bar/x] hash h1\n"},
      {"tests_hash absent when a link has none, a link without test included",
       {{"VA-1", "t.py", "test_a"}, {"VA-1", "t.py", std::nullopt}},
       {{"test_a", "t"}},
       "VA-1: tests [t.py::test_a] hash -\n"},
      {"results keep their order and index lookups see aliases and suffixes",
       {{"VA-1", "m.rs", "parse"}},
       {{"crate::m::parse", "m"}, {"m::parse(1)", "m"}, {"zparse", "m"}},
       "VA-1: tests [m.rs::crate::m::parse, m.rs::m::parse(1)] hash h1\n"},
  };
  for (const MatchCase& c : cases) {
    // Links are built afresh for each row, so line numbers start again at 1.
    EXPECT_EQ(render(match_results(make_links(c.links), make_results(c.results))), c.expected)
        << c.what;
  }
}

// pytest and unittest runners name the module in the class name, so a Python link takes only
// the results that name its file there or as their reported file, even when nothing else is
// left; other languages keep preferring them only.
TEST(MatchResultsTest, APythonLinkTakesOnlyResultsThatNameItsFile) {
  // Marks the link's own result here, unlike in most rows above: the other file's pass must
  // neither hide it nor join it.
  const auto failed = TestState::kFailed;
  // Shared by most rows. The module tests.test_codec is what a class name has to point to for a
  // result to count.
  const L codec{"VA-1", "tests/test_codec.py", "test_roundtrip"};
  // The rows expecting "" check that no run is made, not even one with a missing entry, because a
  // result from another file does not answer the link. In the row on module names the five links
  // have different test names, so each form of class name has to be accepted by itself and cannot
  // be covered by another. The last row is the counterpart: the class "cache" does not name
  // src/codec.ts, yet the TypeScript link keeps it as the sole result.
  const MatchCase cases[] = {
      {"a shard ran only another file's test of the name",
       {codec},
       {{"test_roundtrip", "tests.test_cache"}},
       ""},
      {"both ran: the link's own failure counts, the other file's pass does not",
       {codec},
       {{"test_roundtrip", "tests.test_codec", {}, failed}, {"test_roundtrip", "tests.test_cache"}},
       "VA-1: tests [tests/test_codec.py::test_roundtrip] failed hash h1\n"},
      {"the link's module failed to import, the other passed",
       {codec},
       {{"tests.test_codec", ""}, {"test_roundtrip", "tests.test_cache"}},
       ""},
      {"no class name, no file: nothing names the link's file",
       {codec},
       {{"test_roundtrip"}},
       ""},
      {"the module as pytest and unittest runners name it",
       {codec, {"VA-2", "tests/test_codec.py", "test_b"}, {"VA-3", "tests/test_codec.py", "test_c"},
        {"VA-4", "tests/test_codec.py", "test_d"}, {"VA-5", "tests/test_codec.py", "test_e"}},
       {{"test_roundtrip", "tests.test_codec.TestCodec"},  // a class in a package
        {"test_b", "test_codec"},                          // from a rootdir below the package
        {"test_c", "repo.tests.test_codec.TestCodec"},     // from a rootdir above the project
        {"test_d", "ci.shard1.tests.test_codec"},          // a junit prefix
        {"test_e", "__main__.TestCodec", "tests/test_codec.py"}},  // the module run as a script
       "VA-1: tests [tests/test_codec.py::test_roundtrip] hash h1\n"
       "VA-2: tests [tests/test_codec.py::test_b] hash h1\n"
       "VA-3: tests [tests/test_codec.py::test_c] hash h1\n"
       "VA-4: tests [tests/test_codec.py::test_d] hash h1\n"
       "VA-5: tests [tests/test_codec.py::test_e] hash h1\n"},
      {"a script's class name without a file names no file",
       {codec},
       {{"test_roundtrip", "__main__.TestCodec"}},
       ""},
      {"other languages keep another file's result when it is the only one",
       {{"VA-1", "src/codec.ts", "roundtrip"}, {"VA-2", "codec_test.go", "TestRoundtrip"},
        {"VA-3", "tests/codec.rb", "test_roundtrip"}},
       {{"roundtrip", "cache"}, {"TestRoundtrip", "example.com/cache"},
        {"test_roundtrip", "CacheTest"}},
       "VA-1: tests [src/codec.ts::roundtrip] hash h1\n"
       "VA-2: tests [codec_test.go::TestRoundtrip] hash h1\n"
       "VA-3: tests [tests/codec.rb::test_roundtrip] hash h1\n"},
  };
  for (const MatchCase& c : cases) {
    EXPECT_EQ(render(match_results(make_links(c.links), make_results(c.results))), c.expected)
        << c.what;
  }
}

// Components are compared from the end until the shorter path runs out, and either side may be the
// shorter one: "test_x.py" fits "tests/test_x.py", and "a/b.py" fits "/repo/a/b.py".
// "other/test_x.py" fails at its second component from the end. Comparison is case-sensitive, and
// a name without any component, such as "" or "./", matches nothing.
TEST(MatchResultsTest, SameFileComparesComponentTails) {
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"tests/test_x.py", "tests/test_x.py", true},   {"./tests/test_x.py", "tests/test_x.py", true},
      {"tests\\test_x.py", "tests/test_x.py", true},  {"/abs/tests/test_x.py", "tests/test_x.py", true},
      {"test_x.py", "tests/test_x.py", true},         {"other/test_x.py", "tests/test_x.py", false},
      {"./", "tests/test_x.py", false},               {"", "tests/test_x.py", false},
      {"Tests/test_x.py", "tests/test_x.py", false},  {"a/b.py", "/repo/a/b.py", true},
      // A link path of one component, and separators at either end of the reported name.
      {"x/t.py", "t.py", true},                       {"t.py", "t.py", true},
      {"u.py", "t.py", false},                        {"/", "t.py", false},
      {"\\x\\t.py\\", "x/t.py", true},                 {"t.py/", "y/t.py", true},
  };
  for (const auto& [reported, path, same] : cases) {
    EXPECT_EQ(same_file(reported, path), same) << reported << " vs " << path;
  }
}

// A ".." removes the component before it ahead of the comparison. "/src/tests/gtest/../test_api.h"
// becomes src, tests, test_api.h, so it ends in "tests/test_api.h" but not in
// "tests/gtest/test_api.h".
TEST(MatchResultsTest, SameFileResolvesDotDotInTheReportedFile) {
  // In "a/../../t.py" the first ".." removes a and the second has nothing left to remove, which
  // leaves "../t.py". That differs from "x/t.py" at the second component from the end and equals
  // "../t.py".
  const std::tuple<const char*, const char*, bool> cases[] = {
      // An include directory ending in ".." joined with the file's name.
      {"/src/tests/gtest/../test_api.h", "tests/test_api.h", true},
      {"tests\\gtest\\..\\test_api.h", "tests/test_api.h", true},
      {"tests/gtest/./../test_api.h", "tests/test_api.h", true},
      {"a/b/../../tests/test_x.py", "tests/test_x.py", true},
      {"/src/tests/gtest/../test_api.h", "tests/gtest/test_api.h", false},
      {"tests/gtest/../../other/test_api.h", "tests/test_api.h", false},
      {"tests/test_api.h/..", "tests/test_api.h", false},
      {"gtest/..", "t.py", false},
      // A ".." with nothing before it stays, and meets only a ".." of the link.
      {"../test_api.h", "tests/test_api.h", false},
      {"a/../../t.py", "x/t.py", false},
      {"a/../../t.py", "../t.py", true},
      {"..\\..\\t.py", "../../t.py", true},
      {"../t.py", "t.py", true},
  };
  for (const auto& [reported, path, same] : cases) {
    EXPECT_EQ(same_file(reported, path), same) << reported << " vs " << path;
  }
}

// An occurrence with a word character on either side is skipped and the search goes on: in
// "test_apis test_api" the first hit runs on into an s, and the second one counts. Neighbours have
// to be read as whole characters, not bytes, for "é_x xé" to be refused. An empty word is never
// found.
TEST(MatchResultsTest, ContainsWordNeedsNonWordNeighbours) {
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"tests.test_api.TestX x", "test_api", true}, {"my_test_api", "test_api", false},
      {"test_apis test_api", "test_api", true},     {"é_x xé", "x", false},
      {"x1", "x", false},                          {"a", "", false},
      {"(api)", "api", true},
      // Word characters are Unicode's alphabetic and numeric ones: vowel signs and circled
      // letters continue a word, a combining accent that is not alphabetic does not.
      {"tests.test_api\u0BBE x", "test_api", false}, {"\u24B6test_api", "test_api", false},
      {"test_api\u00B2", "test_api", false},        {"test_api\u0301", "test_api", true},
  };
  for (const auto& [text, word, found] : cases) {
    EXPECT_EQ(contains_word(text, word), found) << text << " / " << word;
  }
}

// The ambiguous key is left out while the list is empty, whereas missing is written as [] in the
// same state, so readers of the JSON have to treat ambiguous as optional.
TEST(MatchResultsTest, RunJsonLeavesOutAnEmptyAmbiguityList) {
  ActivityRun run;
  run.tests = {"a::b"};
  util::JsonWriter out(util::JsonStyle::kCompact);
  write_json(out, run);
  EXPECT_EQ(*out.finish(), R"({"tests":["a::b"],"any_failed":false,"missing":[]})");
  run.ambiguous.push_back({"p:1 t", {"A::t", "B::t"}});
  // Finishing ends the first document, so the second one needs its own writer. The run is the same
  // apart from the added ambiguity.
  util::JsonWriter with(util::JsonStyle::kCompact);
  write_json(with, run);
  EXPECT_EQ(*with.finish(),
            R"({"tests":["a::b"],"any_failed":false,"missing":[],"ambiguous":[{"link":"p:1 t","candidates":["A::t","B::t"]}]})");
}

}  // namespace
}  // namespace vell::evidence
