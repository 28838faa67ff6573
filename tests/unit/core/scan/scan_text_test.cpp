/*
 * Runs scan_text over short snippets of many languages and checks the links it returns: where each
 * one points, which test it reached and which text its hash covers. The first tests describe links
 * as Expected values, which link_of turns into SourceLinks and expect_links compares with the
 * scan, field by field and in order. The later ones keep smaller tables of path, text and reached
 * test, or compare the hashes of two scans with each other. The snippets are passed in as strings
 * and the tests share no state.
 */
#include "core/scan/scan_text.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "util/sha256.hpp"

namespace vell::scan {
namespace {

// What one link should say. `hashed` is the exact text the source hash is taken over (the
// trimmed lines of the range, each ended by "\n"), so the table shows each body's extent.
struct Expected {
  std::string activity;
  // Line of the annotation, counted from 1, not the line of the test it reaches.
  std::size_t line = 0;
  // Comes from the annotation alone, so it is expected even where no test is found, as in the "end
  // of file" fixture.
  std::optional<std::string> case_name;
  // The bare name, without the quotes or backticks around it in the source: the Kotlin fixture
  // expects adds an item.
  std::optional<std::string> test_name;
  // First argument of a TEST macro: TEST(MathSuite, Adds) gives suite MathSuite and test_name
  // Adds. TEST_CASE("vectors grow", "[vector]") gives a test_name and no suite.
  std::optional<std::string> suite;
  // Display names from the attributes over the declaration, with escapes resolved: "Logs \"admin\"
  // in" is expected with plain inner quotes, while the hashed text keeps the backslashes.
  std::vector<std::string> aliases;
  // True when the annotation reaches a block that holds tests, such as describe, rather than a
  // single test.
  bool group = false;
  // Line of the declaration, counted from 1 and past any attributes. It can be smaller than `line`
  // when an annotation with a case name attaches to something above it.
  std::optional<std::size_t> test_line;
  // When empty, link_of leaves source_hash at its initial value, so an unattached link that
  // carried a hash would fail the comparison.
  std::optional<std::string> hashed;
};

// A link without a test.
Expected unattached(std::string activity, std::size_t line,
                    std::optional<std::string> case_name = std::nullopt) {
  // The values are positional, so a field added to Expected or moved in it has to be matched here.
  // Each {} stands for an empty optional or an empty alias list.
  return Expected{std::move(activity), line, std::move(case_name), {}, {}, {}, false, {}, {}};
}

// Builds the link that scan_text should return for one Expected.
SourceLink link_of(const Expected& e) {
  SourceLink link;
  link.activity = e.activity;
  // Must equal the path expect_links passes to scan_text, since the paths are compared too.
  link.path = "src/t.x";
  link.line = e.line;
  link.case_name = e.case_name;
  link.test_name = e.test_name;
  link.suite = e.suite;
  link.aliases = e.aliases;
  link.group = e.group;
  link.test_line = e.test_line;
  // A source hash is the first 16 hex digits of the SHA-256, so the expected one is cut to the
  // same length.
  if (e.hashed) link.source_hash = util::sha256_hex(*e.hashed).value().substr(0, 16);
  return link;
}

// The name and text are views: a text built at run time has to outlive the fixture and stay
// unchanged while it is in use.
struct Fixture {
  std::string_view name;
  std::string_view text;
  std::vector<Expected> links;
};

// Compares by position, so a fixture must list its links in the order scan_text returns them,
// which here is the order of the annotations in the text.
void expect_links(const Fixture& fixture) {
  std::vector<SourceLink> expected;
  for (const Expected& e : fixture.links) expected.push_back(link_of(e));
  const std::vector<SourceLink> found = scan_text("src/t.x", fixture.text);
  // A different count would make the loop below index past the shorter vector. The assertion
  // returns from this helper only, so the caller's loop still goes on to its next fixture.
  ASSERT_EQ(found.size(), expected.size()) << fixture.name;
  for (std::size_t i = 0; i < found.size(); ++i) {
    const SourceLink& f = found[i];
    const SourceLink& x = expected[i];
    EXPECT_EQ(f.activity, x.activity) << fixture.name;
    EXPECT_EQ(f.path, x.path) << fixture.name;
    EXPECT_EQ(f.line, x.line) << fixture.name;
    EXPECT_EQ(f.case_name, x.case_name) << fixture.name;
    EXPECT_EQ(f.test_name, x.test_name) << fixture.name;
    EXPECT_EQ(f.suite, x.suite) << fixture.name;
    EXPECT_EQ(f.aliases, x.aliases) << fixture.name;
    EXPECT_EQ(f.group, x.group) << fixture.name;
    EXPECT_EQ(f.test_line, x.test_line) << fixture.name;
    EXPECT_EQ(f.source_hash, x.source_hash) << fixture.name;
  }
}

// The fixtures are all scanned under the path src/t.x, so what tells the languages apart here is
// the text alone. Rules that depend on the file extension have their own tests further down.
TEST(ScanTextTest, OneFixturePerLanguageFamily) {
  const Fixture fixtures[] = {
      {"rust comment marker over an attribute",
       R"(#[cfg(test)]
mod tests {
    // vell: verifies ACT-RS
    #[test]
    fn adds() {
        assert_eq!(2, 1 + 1);
    }
}
)",
       {{"ACT-RS",
         3,
         {},
         "adds",
         {},
         {},
         false,
         5,
         "#[test]\nfn adds() {\nassert_eq!(2, 1 + 1);\n}\n"}}},
      {"rust attribute with a case, one-line body",
       "#[test]\n#[vell::verifies(\"ACT-RS\", case = \"zero\")]\nfn zero() { assert!(ok(0)); }\n"
       "fn other() {}\n",
       {{"ACT-RS", 2, "zero", "zero", {}, {}, false, 3, "fn zero() { assert!(ok(0)); }\n"}}},
      {"python decorators and an indented body",
       R"(@vell.verifies("ACT-PY")
@pytest.mark.slow
def test_login(client):

    assert client.get("/") == 200
    # checked above
x = 1
)",
       {{"ACT-PY",
         1,
         {},
         "test_login",
         {},
         {},
         false,
         3,
         "@pytest.mark.slow\ndef test_login(client):\nassert client.get(\"/\") == 200\n"
         "# checked above\n"}}},
      {"go with a case name in the comment marker",
       "// vell: verifies ACT-GO case \"empty input\"\n"
       "func TestParse(t *testing.T) {\n\tif _, err := Parse(\"\"); err == nil {\n"
       "\t\tt.Fatal(\"want error\")\n\t}\n}\n",
       {{"ACT-GO",
         1,
         "empty input",
         "TestParse",
         {},
         {},
         false,
         2,
         "func TestParse(t *testing.T) {\nif _, err := Parse(\"\"); err == nil {\n"
         "t.Fatal(\"want error\")\n}\n}\n"}}},
      {"java display name",
       R"(class LoginTest {
    // vell: verifies ACT-JAVA
    @Test
    @DisplayName("Logs \"admin\" in")
    void logsIn() {
        assertTrue(login());
    }
}
)",
       {{"ACT-JAVA",
         2,
         {},
         "logsIn",
         {},
         {"Logs \"admin\" in"},
         false,
         5,
         "@Test\n@DisplayName(\"Logs \\\"admin\\\" in\")\nvoid logsIn() "
         "{\nassertTrue(login());\n}\n"}}},
      {"kotlin backtick name",
       R"(class CartTest {
    @vell.verifies("ACT-KT")
    @Test
    fun `adds an item`() {
        cart.add(item)
    }
}
)",
       {{"ACT-KT",
         2,
         {},
         "adds an item",
         {},
         {},
         false,
         4,
         "@Test\nfun `adds an item`() {\ncart.add(item)\n}\n"}}},
      {"javascript describe and it",
       R"(// vell: verifies ACT-GROUP
describe.skip('checkout', () => {
  // vell: verifies ACT-JS
  it("adds {items}", () => {
    expect(add()).toBe(1);
  });
});
)",
       {{"ACT-GROUP",
         1,
         {},
         "checkout",
         {},
         {},
         true,
         2,
         "describe.skip('checkout', () => {\nit(\"adds {items}\", () => {\n"
         "expect(add()).toBe(1);\n});\n});\n"},
        {"ACT-JS",
         3,
         {},
         "adds {items}",
         {},
         {},
         false,
         4,
         "it(\"adds {items}\", () => {\nexpect(add()).toBe(1);\n});\n"}}},
      {"typescript each table: a case row attaches to the table's title",
       R"(it.each([
  // vell: verifies ACT-EACH case "one"
  [1, 2],
  [2, 3],
])('increments %i', (a: number, b: number) => {
  expect(a + 1).toBe(b);
});
)",
       {{"ACT-EACH",
         2,
         "one",
         "increments %i",
         {},
         {},
         false,
         1,
         "it.each([\n[1, 2],\n[2, 3],\n"}}},
      {"c and c++ test macros",
       R"(// vell: verifies ACT-CPP
TEST(MathSuite, Adds) {
  EXPECT_EQ(2, add(1, 1));
}
/* vell: verifies ACT-CATCH */
TEST_CASE("vectors grow", "[vector]") { REQUIRE(grow()); }
)",
       {{"ACT-CPP",
         1,
         {},
         "Adds",
         "MathSuite",
         {},
         false,
         2,
         "TEST(MathSuite, Adds) {\nEXPECT_EQ(2, add(1, 1));\n}\n"},
        {"ACT-CATCH",
         5,
         {},
         "vectors grow",
         {},
         {},
         false,
         6,
         "TEST_CASE(\"vectors grow\", \"[vector]\") { REQUIRE(grow()); }\n"}}},
      {"c# attribute with a display name, brace on its own line",
       R"(    // vell: verifies ACT-CS
    [Fact(DisplayName = "Saves the order")]
    public async Task SavesOrder()
    {
        await repo.Save(order);
    }
)",
       {{"ACT-CS",
         1,
         {},
         "SavesOrder",
         {},
         {"Saves the order"},
         false,
         3,
         "[Fact(DisplayName = \"Saves the order\")]\npublic async Task SavesOrder()\n{\n"
         "await repo.Save(order);\n}\n"}}},
      {"c# multi-line attribute keeps collecting display names",
       R"(// vell: verifies ACT-CS2
[Theory(
    DisplayName = "Splits",
    Skip = "")]
public void Splits() { }
)",
       {{"ACT-CS2",
         1,
         {},
         "Splits",
         {},
         {"Splits"},
         false,
         5,
         "[Theory(\nDisplayName = \"Splits\",\nSkip = \"\")]\npublic void Splits() { }\n"}}},
      {"ruby do and end",
       R"(describe Cart do
  # vell: verifies ACT-RB
  it "adds an item" do
    expect(cart.size).to eq(1)
  end
end
)",
       {{"ACT-RB",
         2,
         {},
         "adds an item",
         {},
         {},
         false,
         3,
         "it \"adds an item\" do\nexpect(cart.size).to eq(1)\nend\n"}}},
      {"a double-dash marker with a case name",
       "-- vell: verifies ACT-LUA case \"nil\"\nfunction test_nil()\n  assert(f(nil) == "
       "nil)\nend\n",
       {{"ACT-LUA",
         1,
         "nil",
         "test_nil",
         {},
         {},
         false,
         2,
         "function test_nil()\nassert(f(nil) == nil)\nend\n"}}},
  };
  for (const Fixture& fixture : fixtures) expect_links(fixture);
}

TEST(ScanTextTest, CaseAnnotationClimbsToTheEnclosingDeclaration) {
  // The row's annotation finds nothing below it; the walk up passes the shallower "cases"
  // line, which declares nothing, and stops at the def. The same annotation without a case
  // stays without a test.
  const Fixture fixture{"upward",
                        R"(def test_table():
    cases = [
        # vell: verifies ACT-UP case "negative"
        (-1, 1),
        # vell: verifies ACT-NONE
        (2, 2),
    ]

    for value, want in cases:
        assert abs(value) == want
done = True
)",
                        {{"ACT-UP",
                          3,
                          "negative",
                          "test_table",
                          {},
                          {},
                          false,
                          1,
                          "def test_table():\ncases = [\n(-1, 1),\n(2, 2),\n]\n"
                          "for value, want in cases:\nassert abs(value) == want\n"},
                         unattached("ACT-NONE", 5)}};
  expect_links(fixture);
}

TEST(ScanTextTest, AnnotationsThatAttachToNothing) {
  std::string far_below = "// vell: verifies ACT-FAR\n";
  for (int i = 0; i < 40; ++i) far_below += "\n";
  far_below += "fn too_far() {}\n";
  // In the data row fixture a declaration does follow, but the row between ends the search before
  // it. The same-line fixture shows that the search starts on the line after the annotation. The
  // end-of-file text has no final newline, and its case name finds no enclosing declaration, as
  // nothing above is indented less. The last fixture holds a view of far_below, which must not be
  // modified from here on.
  const Fixture fixtures[] = {
      {"a statement below",
       "    # vell: verifies ACT-1\n    return run(x)\n",
       {unattached("ACT-1", 1)}},
      {"a data row below",
       "// vell: verifies ACT-1\n[1, 2]\nfn later() {}\n",
       {unattached("ACT-1", 1)}},
      {"declared on the same line",
       "@verifies(\"ACT-1\") def f(): pass\n",
       {unattached("ACT-1", 1)}},
      {"end of file", "x = 1\n# vell: verifies ACT-1 case \"c\"", {unattached("ACT-1", 2, "c")}},
      {"41 lines below", far_below, {unattached("ACT-FAR", 1)}},
  };
  // Each of these annotations still yields a link, with its line and case name, instead of being
  // dropped.
  for (const Fixture& fixture : fixtures) expect_links(fixture);
}

TEST(ScanTextTest, StackedAnnotationsShareTheTest) {
  // Decorator lines are hashed, so the first link's range holds the second annotation;
  // comment annotations are left out, so stacked ones hash alike.
  const std::vector<SourceLink> decorators =
      scan_text("t.py", "@verifies(\"A\")\n@verifies(\"B\")\ndef test_x():\n    pass\n");
  // Stops the test before the indexing below could run past the end.
  ASSERT_EQ(decorators.size(), 2u);
  EXPECT_EQ(decorators[0].test_line, 3u);
  EXPECT_EQ(decorators[1].test_line, 3u);
  // The first range is the second decorator, the def and its body; the second range is the def and
  // its body only. Different text gives different hashes although the test is the same.
  EXPECT_NE(decorators[0].source_hash, decorators[1].source_hash);

  const std::vector<SourceLink> comments =
      scan_text("t.rs", "// vell: verifies A\n// vell: verifies B\nfn x() {}\n");
  ASSERT_EQ(comments.size(), 2u);
  EXPECT_EQ(comments[0].source_hash, comments[1].source_hash);
}

TEST(ScanTextTest, SplitDecoratorLinksAsTheOneLineForm) {
  // As black writes a decorator too long for its line. The annotation's lines stay out of
  // the hash as the one-line form's line does, so formatting leaves the evidence current; a
  // split annotation below another is an attribute of the first one's test.
  const std::vector<SourceLink> one_line = scan_text("t.py",
                                                     "@verifies(\"A\", case=\"long\")\n"
                                                     "def test_x():\n    assert f()\n");
  // The lines count as follows: 1 is the decorator for B, 2 opens the one for A, 3 and 4 hold its
  // arguments, 5 closes it and 6 is the def.
  const std::vector<SourceLink> split = scan_text("t.py",
                                                  "@verifies(\"B\")\n"
                                                  "@verifies(\n"
                                                  "    \"A\",\n"
                                                  "    case=\"long\",\n"
                                                  ")\n"
                                                  "def test_x():\n    assert f()\n");
  ASSERT_EQ(one_line.size(), 1u);
  ASSERT_EQ(split.size(), 2u);
  EXPECT_EQ(split[0].activity, "B");
  EXPECT_EQ(split[0].test_name, "test_x");
  EXPECT_EQ(split[0].test_line, 6u);
  const SourceLink& a = split[1];
  EXPECT_EQ((std::tuple{a.activity, a.line, a.case_name, a.test_name, a.test_line}),
            (std::tuple{std::string("A"), std::size_t{2}, std::optional<std::string>("long"),
                        std::optional<std::string>("test_x"), std::optional<std::size_t>(6)}));
  // Both ranges begin at the def, so both hash "def test_x():\nassert f()\n". The stacked
  // decorator for B lies above A's range and has no effect on it.
  EXPECT_EQ(a.source_hash, one_line[0].source_hash);
}

TEST(ScanTextTest, SingleQuotesQuoteBracketsWhereTheLanguageMakesThemStrings) {
  // Which test each file's one annotation reaches, or "-" for none. In Python, JavaScript,
  // TypeScript and Ruby a quoted bracket keeps no attribute open; elsewhere a single quote
  // marks a character or a lifetime and everything reads as it always has.
  struct Case {
    // The extension selects how quotes and comments are read, so it belongs to the case as much as
    // the text does.
    std::string_view path;
    std::string_view text;
    std::string_view test;
  };
  // The first case shows the cost of counting quoted brackets: '(a' and 'b{' would leave two open,
  // the def of test_open would be taken for part of the decorator, and the ')}' in its body would
  // close them again, so that the search ended at test_next. In Rust, '(' and ')' in one attribute
  // balance even when counted, which is why that case finds its test, while a lone '(' leaves one
  // open to the end of the file and gives "-".
  const Case cases[] = {
      {"t.py",
       "@verifies(\"A\")\n@pytest.mark.parametrize('text', ['(a', 'b{'])\ndef test_open(text):\n"
       "    assert f(text + ')}')\n\n\ndef test_next():\n    pass\n",
       "test_open"},
      {"t.py",
       "@verifies(\"A\")\n@pytest.mark.parametrize(\n    \"text\",\n    [\n"
       "        \"(\",  # the opener that's left open\n    ],\n)\ndef test_open(text):\n"
       "    pass\n",
       "test_open"},
      {"t.ts",
       "// vell: verifies A\n@test('opens (')\npublic async opens(): Promise<void> {\n"
       "  expect(open('(')).toBe(1);\n}\n\n@test('closes')\n"
       "public async closes(): Promise<void> {}\n",
       "opens"},
      {"t.rb", "# vell: verifies A\n@opener = '[('\ndef test_opens\n  assert open?(@opener)\nend\n",
       "test_opens"},
      // Unchanged: a lifetime, character literals, and a quoted bracket left counted.
      {"t.rs", "// vell: verifies A\n#[case(&'static str)]\nfn parses(s: &str) {}\n", "parses"},
      {"t.rs", "// vell: verifies A\n#[case('(', ')')]\nfn parses(c: char) {}\n", "parses"},
      {"t.rs", "// vell: verifies A\n#[case('(')]\nfn parses(c: char) {}\n", "-"},
      {"T.java",
       "// vell: verifies A\n@ParameterizedTest\n@ValueSource(chars = {'(', ')'})\n"
       "void parses(char c) {}\n",
       "parses"},
      {"T.java", "// vell: verifies A\n@ValueSource(chars = {'{'})\nvoid parses(char c) {}\n", "-"},
      {"T.kt", "// vell: verifies A\n@ValueSource(chars = ['[', ']'])\nfun parses(c: Char) {}\n",
       "parses"},
      {"T.cs", "// vell: verifies A\n[TestCase('{', '}')]\npublic void Parses(char c) {}\n",
       "Parses"},
  };
  for (const Case& c : cases) {
    const std::vector<SourceLink> links = scan_text(c.path, c.text);
    // This assertion leaves the whole test, so a wrong count in one row keeps the later rows from
    // running. One link is required of the "-" rows too.
    ASSERT_EQ(links.size(), 1u) << c.path << ": " << c.text;
    EXPECT_EQ(links[0].test_name.value_or("-"), c.test) << c.path << ": " << c.text;
  }
}

TEST(ScanTextTest, CommentsAndStringsOverLinesKeepNoAttributeOpen) {
  // Which test each file's one annotation reaches, or "-" for none. A bracket in a comment,
  // or in a string or comment that goes on over lines, opens nothing, in each language by its
  // own comment markers and strings.
  struct Case {
    std::string_view path;
    std::string_view text;
    std::string_view test;
  };
  const Case cases[] = {
      // Python: "#" comments, outside strings; ''' and """ go on over lines.
      {"t.py",
       "@verifies(\"A\")\n@pytest.mark.parametrize(\"n\", [1, 2, 3])  # sizes (in bytes\n"
       "def test_x(n):\n    assert n > 5  # fails for now :)\n\n\ndef test_next():\n    pass\n",
       "test_x"},
      {"t.py",
       "@verifies(\"A\")\n@pytest.mark.parametrize(\n    \"n\",  # the size (in bytes\n"
       "    [1, 2],\n)\ndef test_x(n):\n    pass\n",
       "test_x"},
      {"t.py",
       "@verifies(\"A\")\n@pytest.mark.parametrize(\"s\", [\"#\", '#'], ids=[\"(\", \")\"])\n"
       "def test_x(s):\n    pass\n",
       "test_x"},
      {"t.py",
       "@verifies(\"A\")\n@pytest.mark.parametrize(\"s\", [\"#\", \"(\"])\ndef test_x(s):\n"
       "    pass\n",
       "test_x"},
      {"t.py",
       "@verifies(\"A\")\n@pytest.mark.xfail(reason='''slow,\n    see notes.''')\n"
       "def test_x():\n    pass\n",
       "test_x"},
      {"t.py",
       "@verifies(\"A\")\n@pytest.mark.xfail(reason=\"\"\"opens (\n    and [ \\\"\"\" still\n"
       "    \"\"\")\ndef test_x():\n    pass\n",
       "test_x"},
      // "//" divides in Python.
      {"t.py",
       "@verifies(\"A\")\n@pytest.mark.skipif(a // 2 > 1, reason=\"(\")\ndef test_x():\n"
       "    pass\n",
       "test_x"},
      // Ruby: "#" comments.
      {"t.rb",
       "# vell: verifies A\n@sizes = [1, 2] # bytes (or more\ndef test_sizes\n  assert true\nend\n",
       "test_sizes"},
      // The C family: "//" and "/* */", which may span lines; "#" is no comment there.
      {"t.ts",
       "// vell: verifies A\n@test('x') // see (docs\npublic async x(): Promise<void> {}\n\n"
       "@test('y')\npublic async y(): Promise<void> {}\n",
       "x"},
      {"t.ts",
       "// vell: verifies A\n@test('x') /* opens (\n   and [ */\npublic async x(): Promise<void> {}\n",
       "x"},
      {"t.js", "// vell: verifies A\n@test('http://x/(') /* ( */\nfunction x() {}\n", "x"},
      {"T.java",
       "// vell: verifies A\n@ValueSource(strings = {\"a\"}) // {(\nvoid parses(String s) {}\n",
       "parses"},
      {"T.java",
       "// vell: verifies A\n@CsvSource(textBlock = \"\"\"\n    a, (\n    \"\"\")\n"
       "void parses(String a) {}\n",
       "parses"},
      {"T.java", "// vell: verifies A\n@Tag(\"//\") @Tag(\"/*\")\nvoid parses() {}\n", "parses"},
      {"T.kt", "// vell: verifies A\n@Tag(\"slow\") /* a /* b */ ( */\nfun parses() {}\n",
       "parses"},
      {"T.cs", "// vell: verifies A\n[TestCase(\"a\")] // (\npublic void Parses(string s) {}\n",
       "Parses"},
      {"T.swift", "// vell: verifies A\n@available(iOS 13, *) // (\nfunc testX() {}\n", "testX"},
      {"x_test.go",
       "// vell: verifies A\n/* notes\n   (see below\n*/\nfunc TestX(t *testing.T) {}\n", "TestX"},
      {"t.rs",
       "// vell: verifies A\n#[rstest(\n    input, // the value (in bytes\n    case(1),\n)]\n"
       "fn parses(input: u32) {}\n",
       "parses"},
      {"t.rs", "// vell: verifies A\n#[test] /* a /* b */ ( */\nfn parses() {}\n", "parses"},
      // "#" is no comment in C#: the bracket after it is still open at the declaration.
      {"T.cs", "// vell: verifies A\n[TestCase(1) # (\n]\npublic void Parses(int n) {}\n", "-"},
  };
  for (const Case& c : cases) {
    const std::vector<SourceLink> links = scan_text(c.path, c.text);
    ASSERT_EQ(links.size(), 1u) << c.path << ": " << c.text;
    // An absent name reads as "-", so a row that expects no test fails when one is found, and the
    // other way round.
    EXPECT_EQ(links[0].test_name.value_or("-"), c.test) << c.path << ": " << c.text;
  }
}

// The other expected hashes are computed with util::sha256_hex while the test runs, so a change
// there could move both sides together. A literal cannot follow such a change.
TEST(ScanTextTest, HashIsPinnedToTheByte) {
  // Stored in committed evidence files: a change here turns users' evidence suspect.
  const std::vector<SourceLink> links = scan_text("lib.rs",
                                                  "// vell: verifies ACT-1\r\n    #[test]\r\n  fn "
                                                  "adds() {\r\n\tassert_eq!(2, 1 + 1);  \r\n}\r\n");
  ASSERT_EQ(links.size(), 1u);
  // Carriage returns, the tab, the uneven indentation and the two trailing spaces are trimmed
  // away. What is hashed is the four lines from #[test] to the closing brace, the same text as in
  // the first Rust fixture above.
  EXPECT_EQ(links[0].source_hash, "145a84ffc4fe117f");
}

}  // namespace
}  // namespace vell::scan
