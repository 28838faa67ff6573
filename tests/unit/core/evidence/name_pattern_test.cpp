/*
 * Decides, row by row, whether a reported test result answers a link. A row's link goes through
 * link_test_name and into a NamePattern, its result goes through candidate_names, and matches
 * brings the two together. The later tests take the helper functions alone: undoing escapes in
 * ids, stripping decorations from a name, and telling templates from plain names. Those helpers
 * explain many rows of the big table, so a change in one of them is likely to show up in both
 * places.
 */
#include "core/evidence/name_pattern.hpp"

#include <gtest/gtest.h>

#include "core/evidence/id_escapes.hpp"

namespace vell::evidence {
namespace {

// The parts a pattern is built from, filled by position. Aliases stand between suite and case, so
// a row with a case writes {} for the two members it skips.
struct Link {
  std::string test_name;
  std::optional<std::string> suite;
  std::vector<std::string> aliases;
  std::optional<std::string> case_name;
  bool group = false;
};

struct PatternCase {
  const char* what;
  Link link;
  TestResult result;
  bool matches;
};

// Leaves the file and the state at their defaults: rows in this test vary only the name, the class
// and the parameter value.
TestResult named(std::string name, std::string classname = "",
                 std::optional<std::string> value_param = std::nullopt) {
  TestResult result;
  result.name = std::move(name);
  result.classname = std::move(classname);
  result.value_param = std::move(value_param);
  return result;
}

// The rows go from plain names to suites, templates, aliases, cases and groups. A case narrows a
// match that the name alone would allow, while a group link matches by a class or a part of the
// name and disregards its case and aliases.
TEST(NamePatternTest, DecidesWhetherAResultAnswersALink) {
  // Without suite, alias or case, so rows using it turn on the name alone.
  const Link plain{"test_x", {}, {}, {}, false};
  // For a case, the bracket's text is tried whole and in its dash-separated pieces: "test_p[1-2]"
  // answers case "1-2" and case "2" but not "3". A refused bracket is not final, since a
  // value_param equal to "3" still makes the match. In "Suite/Foo/0" the number is an instance
  // index rather than the case, so case "7" is met through value_param.
  const PatternCase cases[] = {
      // Plain names and separators.
      {"same name in any class", plain, named("test_x", "pkg.Mod"), true},
      {"ending after ::", plain, named("mod::test_x"), true},
      {"ending after a describe chain", plain, named("A > B > test_x"), true},
      {"ending after an underscore", plain, named("my_test_x"), false},
      {"name only in the middle", plain, named("test_x_more"), false},
      {"parameterised result through base_name", plain, named("test_x[a-b]"), true},
      {"numeric instance suffix", plain, named("Suite.test_x/3"), true},
      {"argument list", plain, named("test_x(int, char)"), true},
      // pytest's ids hold any text: the id runs from the first '[' to the final ']'.
      {"id holding brackets", plain, named("test_x[a[0]]", "tests.test_m"), true},
      {"id holding a slice", plain, named("test_x[b[1:2]]"), true},
      {"id holding ']' then '['", plain, named("test_x[a]b[c]"), true},
      {"id holding brackets of another test", plain, named("test_xy[a[0]]"), false},
      {"id never closed", plain, named("test_x[a"), false},
      // Suites and the class-qualified candidate.
      {"suite through the class name", {"test_x", "TestY", {}, {}, false},
       named("test_x", "pkg.TestY"), true},
      {"suite in another class", {"test_x", "TestY", {}, {}, false}, named("test_x", "pkg.TestZ"),
       false},
      {"no second candidate when the name starts with the class",
       {"test_x", "TestY", {}, {}, false}, named("TestY-test_x", "TestY"), false},
      {"disabled prefix removed on both sides",
       {"DISABLED_Works", "DISABLED_Suite", {}, {}, false}, named("DISABLED_Works", "DISABLED_Suite"),
       true},
      // Templates.
      {"printf placeholder filled", {"adds %i and %i", {}, {}, {}, false},
       named("adds 1 and 2"), true},
      {"template behind a module prefix", {"adds %i and %i", {}, {}, {}, false},
       named("math.adds 1 and 2"), true},
      {"placeholder left empty", {"adds %i and %i", {}, {}, {}, false}, named("adds  and 2"),
       false},
      {"template needs a separator before it", {"adds $a", {}, {}, {}, false}, named("xadds 1"),
       false},
      {"plain text is no template", {"costs 100%", {}, {}, {}, false}, named("costs 100%"), true},
      // Aliases.
      {"display name alias", {"testPlus", {}, {"adds two numbers"}, {}, false},
       named("adds two numbers", "CalcTest"), true},
      {"alias is not stripped of DISABLED_", {"t", {}, {"DISABLED_shown"}, {}, false},
       named("shown"), false},
      // Cases: bracket rule.
      {"case as a dash piece", {"test_p", {}, {}, "2", false}, named("test_p[1-2]"), true},
      {"case as the whole bracket", {"test_p", {}, {}, "1-2", false}, named("test_p[1-2]"), true},
      {"case not in the bracket", {"test_p", {}, {}, "3", false}, named("test_p[1-2]"), false},
      {"bracket refused, value_param fallback", {"test_p", {}, {}, "3", false},
       named("test_p[1-2]", "", "3"), true},
      {"bracket without closing", {"test_p", {}, {}, "a", false}, named("test_p[a"), true},
      {"case holding brackets", {"test_p", {}, {}, "a[0]", false}, named("test_p[a[0]]"), true},
      // pytest escapes what is not ASCII; the source writes the case as it is.
      {"escaped id", {"test_w", {}, {}, "fa\u00E7ade", false}, named(R"(test_w[fa\xe7ade])"),
       true},
      {"escaped id piece", {"test_w", {}, {}, "\u65E5\u672C", false},
       named(R"(test_w[1-\u65e5\u672c])"), true},
      {"escaped id of another case", {"test_w", {}, {}, "fa\u00E7ade", false},
       named(R"(test_w[na\xefve])"), false},
      {"escaped id of another test", {"test_w", {}, {}, "fa\u00E7ade", false},
       named(R"(test_v[fa\xe7ade])"), false},
      // Cases: slash rule.
      {"case after the last slash, spaces as underscores", {"TestSum", {}, {}, "my case", false},
       named("TestSum/my_case"), true},
      {"case after the last slash as written", {"TestSum", {}, {}, "neg", false},
       named("pkg.TestSum/neg"), true},
      {"other subtest", {"TestSum", {}, {}, "neg", false}, named("TestSum/pos"), false},
      // Cases: template rule and fallback.
      {"template case contained in the name", {"adds %i", {}, {}, "7", false}, named("adds 7"),
       true},
      {"template case missing", {"adds %i", {}, {}, "7", false}, named("adds 8"), false},
      {"numeric suffix with value_param", {"Foo", {}, {}, "7", false},
       named("Suite/Foo/0", "", "7"), true},
      {"plain name without rule needs the fallback", {"Foo", {}, {}, "7", false}, named("Foo"),
       false},
      {"plain name with value_param", {"Foo", {}, {}, "7", false}, named("Foo", "", "7"), true},
      // Groups.
      {"group by class", {"Parser", {}, {}, {}, true}, named("parses", "Parser tests"), true},
      {"group inside the name", {"Parser", {}, {}, {}, true}, named("x.Parser.parses"), true},
      {"group needs separators", {"Parser", {}, {}, {}, true}, named("parses", "ParserX"), false},
      {"group ignores its case", {"Parser", {}, {}, "zzz", true}, named("Parser > a"), true},
      {"group ignores aliases", {"Parser", {}, {"Lexer"}, {}, true}, named("Lexer > a"), false},
  };
  for (const PatternCase& c : cases) {
    // The suite is merged into the name before the pattern is built; the pattern itself never
    // receives it separately.
    const NamePattern pattern(link_test_name(c.link.test_name, c.link.suite), c.link.aliases,
                              c.link.case_name, c.link.group);
    // Candidates come from the result alone and are passed in beside it, so they do not depend on
    // the link.
    EXPECT_EQ(pattern.matches(c.result, candidate_names(c.result)), c.matches) << c.what;
  }
}

// An empty optional means there was nothing to undo, not that the input was bad. In the path
// ending in Jos\xe9 only that last escape is replaced and the doubled backslashes stay. In \\xe7
// the first backslash escapes the second, so xe7 is ordinary text. ASCII escapes, surrogates,
// values past U+10FFFF and escapes with too few digits are left alone too.
TEST(NamePatternTest, UndoesOnlyTheEscapesOfCharactersPastAscii) {
  // Source and runner escape ASCII alike (a Python literal "C:\\x" is the id C:\\x), so
  // those escapes, and an escaped backslash, stay as written.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {R"(fa\xe7ade)", "fa\u00E7ade"},
      {R"(\u65e5\u672c)", "\u65E5\u672C"},
      {R"(ok \U0001f44d)", "ok \U0001F44D"},
      {R"(C:\\Users\\Jos\xe9)", "C:\\\\Users\\\\Jos\u00E9"},
      {R"(\\xe7)", std::nullopt},
      {R"(\x41\t\n\\)", std::nullopt},
      {R"(\ud800 \U00110000 \xe \u12 \q)", std::nullopt},
      {R"(trailing \)", std::nullopt},
      {"plain", std::nullopt},
  };
  for (const auto& [escaped, undone] : cases) {
    EXPECT_EQ(undo_non_ascii_escapes(escaped), undone) << escaped;
  }
}

// Decorations come off repeatedly from the end: "f(1)[id]/0" loses "/0", then "[id]", then "(1)".
TEST(NamePatternTest, BaseNameStripsParameterDecorations) {
  const std::pair<const char*, const char*> cases[] = {
      {"test_x()", "test_x"},       {"test_x[abc-1]", "test_x"}, {"Foo/12", "Foo"},
      {" spaced ", "spaced"},       {"shout!", "shout!"},        {"f(1)[id]/0", "f"},
      {"$", "$"},                   {"a()()", "a"},              {"Foo/x", "Foo/x"},
      // Word characters and digits in Unicode's sense: a name may end in a vowel sign, an
      // instance number may be written in Arabic-Indic digits, a superscript is no word end.
      {"\u0B9A\u0BCB\u0BA4\u0BA9\u0BC8(1)", "\u0B9A\u0BCB\u0BA4\u0BA9\u0BC8"},
      {"adds/\u0663", "adds"},
      {"x\u00B2(1)", "x\u00B2(1)"},
  };
  for (const auto& [text, base] : cases) EXPECT_EQ(base_name(text), base) << text;
}

// A text without a recognised placeholder yields no expression and is then compared as a plain
// name; a percent sign alone does not make a template, as "50% off" shows.
TEST(NamePatternTest, OnlyTemplatesGetAnExpression) {
  EXPECT_FALSE(template_regex("plain name"));
  EXPECT_FALSE(template_regex("50% off"));
  // One placeholder is enough, in any of these spellings. The last two check that names inside
  // them may hold word characters beyond ASCII.
  for (const char* text : {"%s", "${a.b}", "$name", "{word}", "%#", "{a\u203Fb}", "$t\u24B6"}) {
    EXPECT_TRUE(template_regex(text)) << text;
  }
  // The superscript two is not a word character here, so the braces are plain text.
  EXPECT_FALSE(template_regex("{x\u00B2}"));
}

}  // namespace
}  // namespace vell::evidence
