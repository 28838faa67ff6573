/*
 * Checks what the scanner reads from source text: verification annotations, display names and test
 * declarations. Each test runs a table of input lines against expected results, where nullopt
 * means that the line must not be recognised. The tables hold near misses beside the accepted
 * forms, so loosening a pattern fails as surely as breaking one. The functions work on text alone,
 * with no files or shared state, so the tests can run in any order. The last table sends each line
 * through the annotation reader first and the declaration reader second.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/scan/annotation_grammar.hpp"
#include "core/scan/declarations.hpp"

namespace vell::scan {
namespace {

TEST(AnnotationGrammarTest, RecognisesBothFormsAndNothingElse) {
  struct Case {
    std::string_view line;
    std::optional<Annotation> expected;
  };
  // The second field of an annotation keeps a missing case apart from an empty one: case="" gives
  // an empty string, while leaving it out gives nullopt. Spaces inside the parentheses and a
  // trailing comma change nothing, and in the comment form words after the activity are dropped
  // unless they are a quoted case.
  const Case cases[] = {
      {R"(#[verifies("ACT-1")])", Annotation{"ACT-1", std::nullopt}},
      {R"(  #[vell::verifies( "ACT-1" , case = "a b" , )])", Annotation{"ACT-1", "a b"}},
      {R"(@vell.verifies("ACT-1", case=""))", Annotation{"ACT-1", ""}},
      {R"(@ a.b::verifies("ACT-1"))", Annotation{"ACT-1", std::nullopt}},
      {"// vell: verifies ACT-2", Annotation{"ACT-2", std::nullopt}},
      {"/// vell: verifies ACT-2 and more words", Annotation{"ACT-2", std::nullopt}},
      {R"(  /** vell:verifies a.b:c-d case "row 1" */)", Annotation{"a.b:c-d", "row 1"}},
      {R"(# vell: verifies ACT-2 case "")", Annotation{"ACT-2", ""}},
      {"* vell: verifies ACT-2", Annotation{"ACT-2", std::nullopt}},
      {"-- vell: verifies ACT-2", Annotation{"ACT-2", std::nullopt}},
      // Not annotations: single quotes, a capital V, an empty activity, a marker after code,
      // a missing "vell:".
      {"@verifies('ACT-1')", std::nullopt},
      {R"(@Verifies("ACT-1"))", std::nullopt},
      {R"(@verifies(""))", std::nullopt},
      {"let x = 1; // vell: verifies ACT-2", std::nullopt},
      {"// verifies ACT-2", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(recognize_annotation(c.line), c.expected) << c.line;
  }
}

TEST(AnnotationGrammarTest, SplitDecoratorsReadAsTheOneLineForm) {
  struct Case {
    std::string_view what;
    std::vector<std::string_view> lines;  // the opening line first
    std::optional<Annotation> expected;
    // Zero-based index of the line that closes the annotation, so a scan can go on after it. In
    // the first case the closing parenthesis is the fourth line, which gives 3, and the def line
    // after it is not consumed. Cases that expect nullopt leave it at 0, and it is not compared
    // for them.
    std::size_t last_line = 0;
  };
  // The accepted splits break right after the opening parenthesis and close on a line of their
  // own. The rejected ones each depart from an accepted form in one main respect, such as the
  // quotes, an extra argument, a blank line or a missing close, so a failure points at the rule
  // that broke.
  const Case cases[] = {
      {"black: one argument a line, trailing comma",
       {"@verifies(", "    \"ACT-1\",", "    case=\"a b\",", ")", "def test_x():"},
       Annotation{"ACT-1", "a b"},
       3},
      {"black: the arguments on one line",
       {"@verifies(", "    \"ACT-1\", case=\"\"", ")"},
       Annotation{"ACT-1", ""},
       2},
      {"module path, indented in a class",
       {"    @vell.verifies(", "        \"ACT-1\",", "    )"},
       Annotation{"ACT-1", std::nullopt},
       2},
      {"rustfmt attribute",
       {"#[vell::verifies(", "    \"ACT-1\",", "    case = \"zero\"", ")]"},
       Annotation{"ACT-1", "zero"},
       3},
      {"single quotes", {"@verifies(", "    'ACT-1',", ")"}, std::nullopt},
      {"single-quoted case", {"@verifies(", "    \"ACT-1\",", "    case='x',", ")"}, std::nullopt},
      {"a third argument", {"@verifies(", "\"ACT-1\",", "case=\"x\",", "y=1,", ")"}, std::nullopt},
      {"a blank line inside", {"@verifies(", "", "\"ACT-1\",", ")"}, std::nullopt},
      {"never closed", {"@verifies(", "    \"ACT-1\","}, std::nullopt},
      {"an argument on the first line",
       {"@verifies(\"ACT-1\",", "    case=\"x\",", ")"},
       std::nullopt},
      {"another decorator", {"@pytest.mark.parametrize(", "    \"ACT-1\",", ")"}, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto found = recognize_split_annotation(c.lines, 0);
    EXPECT_EQ(found.has_value(), c.expected.has_value()) << c.what;
    // EXPECT_EQ does not stop the test, so this guard keeps the checks below from reading an empty
    // optional after a mismatch or in a case that expects nullopt.
    if (!found || !c.expected) continue;
    EXPECT_EQ(found->annotation, *c.expected) << c.what;
    EXPECT_EQ(found->last_line, c.last_line) << c.what;
  }
}

TEST(AnnotationGrammarTest, DisplayNamesDecodeOnlyEscapedQuotes) {
  // In these raw strings a backslash is a real character of the input. The escaped quotes around
  // admin lose theirs, while the \n in the next check stays as two characters and does not become
  // a line break.
  EXPECT_EQ(display_name(R"(@DisplayName("Logs \"admin\" in"))"), R"(Logs "admin" in)");
  EXPECT_EQ(display_name(R"([Fact(DisplayName = "Saves \n it")])"), R"(Saves \n it)");
  EXPECT_EQ(display_name(R"(    name = "row")"), "row");
  // The key must be a whole word: "filename" ends in "name" but does not count, unlike the
  // indented name = "row" above.
  EXPECT_EQ(display_name(R"(filename = "x")"), std::nullopt);
  EXPECT_EQ(display_name("@Test"), std::nullopt);
}

TEST(DeclarationTest, PatternsInOrderAndTheirShapes) {
  struct Case {
    std::string_view line;
    std::optional<Declaration> expected;
  };
  // Shorthand for the commonest result: a name with no suite, and false in the last field. Cases
  // with a suite, such as MathSuite, or with true in the last field, as for describe and context
  // blocks, spell out the whole Declaration.
  auto plain = [](std::string name) {
    return Declaration{std::move(name), {}, std::nullopt, false};
  };
  // Names come back as written in the source: the escaped quotes in the TEST_CASE_METHOD name keep
  // their backslashes, which display_name would remove. Qualifiers and receivers are left out, so
  // Suite::Parses gives Parses and self.empty? gives empty?.
  const Case cases[] = {
      {"TEST(MathSuite, Adds) {", Declaration{"Adds", {}, "MathSuite", false}},
      {"TYPED_TEST_P( S , N )", Declaration{"N", {}, "S", false}},
      {R"(TEST_CASE_METHOD(Fixture, "uses \"fixture\"", "[tag]") {)", plain(R"(uses \"fixture\")")},
      {"TEST_METHOD(Adds)", plain("Adds")},
      {R"(it.only("adds", () => {)", plain("adds")},
      {"test.skipIf(ci).each([[1], [2]])('row %i', (n) => {", plain("row %i")},
      {"it `backticks`", plain("backticks")},
      {"describe.each`a|b`('table', () => {", Declaration{"table", {}, std::nullopt, true}},
      {R"(context "when empty" do)", Declaration{"when empty", {}, std::nullopt, true}},
      {"test 'ruby block' do", plain("ruby block")},
      {"pub async fn adds_two() -> Result<()> {", plain("adds_two")},
      {"async def self.empty?(x):", plain("empty?")},
      {"func (s *Suite) TestRun(t *testing.T) {", plain("TestRun")},
      {"fun <T> String.`is blank`() {", plain("is blank")},
      {"fun <T> List<T>.sorted() {", plain("List")},  // a generic receiver is not skipped
      {"suspend fun loadsData() = runTest {", plain("loadsData")},
      {"export function* walks() {", plain("walks")},
      {"public static std::vector<int> Suite::Parses(int a) {", plain("Parses")},
      {"void* Parser::make()", plain("make")},
      // A call or a statement is not a method.
      {"return compute(x);", std::nullopt},
      {"else if (x)", std::nullopt},
      {"new Parser(text);", std::nullopt},
      {"const int size()", std::nullopt},
      {"x.y z if(a)", std::nullopt},
      {"[1, 2],", std::nullopt},
      {"let total = add(1, 2);", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(declaration(c.line), c.expected) << c.line;
  }
}

// What a line gives: the activity of its annotation, the name of its declaration, or "-".
std::string recognised(std::string_view line) {
  // The annotation is tried first, so a line that both readers accept counts as an annotation. The
  // "verifies " prefix keeps the two outcomes apart in the expected strings.
  if (auto annotation = recognize_annotation(line)) return "verifies " + annotation->activity;
  if (auto found = declaration(line)) return found->name;
  return "-";
}

TEST(DeclarationTest, WordsAndSpacesAreUnicodes) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      // A superscript is a number but no word character; connector punctuation, the join
      // controls, alphabetic symbols and vowel signs are word characters.
      {"fn test_x\u00B2() {", "test_x"},
      {"fn a\u203Fb() {", "a\u203Fb"},
      {"fn a\u200Db() {", "a\u200Db"},
      {"fn t\u24B6b() {", "t\u24B6b"},
      {"def \u0BAA\u0BBE\u0B9F\u0BAE\u0BCD():", "\u0BAA\u0BBE\u0B9F\u0BAE\u0BCD"},
      {"TEST(S\u203Fx, N\u200Cy)", "N\u200Cy"},
      // A word boundary is one of those words: "fn" inside a longer word declares nothing.
      {"x\u203Ffn adds", "-"},
      {"\u24B6func adds", "-"},
      {"x fn adds", "adds"},
      {"let v = \u24B6function adds() {}", "-"},
      // White space is Unicode's: no-break and em spaces separate.
      {"fn\u00A0adds() {", "adds"},
      {"def\u2003adds():", "adds"},
      {"fn\u180Eadds", "-"},  // the Mongolian vowel separator is no longer white space
      {"//\u2003vell:\u00A0verifies\u2003ACT-1", "verifies ACT-1"},
      {"// vell: verifies A\u203F1.\u24B6", "verifies A\u203F1.\u24B6"},
      {"@verifies(\u00A0\"ACT-2\"\u2003)", "verifies ACT-2"},
  };
  for (const auto& [line, expected] : cases) {
    EXPECT_EQ(recognised(line), expected) << line;
  }
}

}  // namespace
}  // namespace vell::scan
