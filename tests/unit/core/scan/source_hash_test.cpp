/*
 * Checks where body_end puts the last line of a declaration's body, and which edits to a test
 * change its source_hash. Both work on text already split into lines and on line indexes that
 * count from 0, unlike the line numbers in links. The first tests compare body_end with a table,
 * once with a default Syntax and once with the one syntax_of gives for a path; the last hashes
 * variants of one base text.
 */
#include "core/scan/source_hash.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/utf8.hpp"

namespace vell::scan {
namespace {

TEST(BodyEndTest, BraceAndIndentationModesEndWhereTheyShould) {
  struct Case {
    std::string_view name;
    std::string_view text;  // the declaration is the first line
    // Index of the body's last line, itself included, so 0 means that the body ends on the
    // declaration.
    std::size_t end;
  };
  // With the brace alone on the next line, the lines are 0 for the declaration, 1 for "{", 2 for
  // the call and 3 for "}", hence 3. The literal on a first body line ends at 1 because its braces
  // open and close there, although more() follows.
  const Case cases[] = {
      {"braces open and close on the declaration", "fn a() { x(); }\nfn b() {\n}\n", 0},
      {"brace alone on the next line", "void A()\n{\n  x();\n}\nvoid B() {}\n", 3},
      {"quoted braces do not count, single-quoted ones do",
       "it(\"{\", () => {\n  s = `}`;\n  c = '{';\n  d = '}';\n});\nafter();\n", 4},
      {"first brace four lines below: indentation mode",
       "void a()\n  // one\n  // two\n  // three\n{\n  x();\n}\nafter();\n", 3},
      {"first brace three lines below: brace mode",
       "void a()\n  // one\n  // two\n{\n  x();\n}\nafter();\n", 5},
      {"indented body, blank lines inside", "def a():\n    x()\n\n    y()\n\nb = 1\n", 3},
      {"parameters over lines end at the closing parenthesis", "def a(\n    x,\n):\n    body()\n",
       2},
      {"a brace-delimited literal on the first body line",
       "def a():\n    d = {\"k\": 1}\n    more()\n", 1},
      {"do and end", "it \"x\" do\n  y\nend\nz\n", 2},
      {"a closing line at the declaration's depth that is not a closer", "  test_x:\n    a\n  b\n",
       1},
      {"the end of the file inside the body", "fn a() {\n  x();\n", 1},
  };
  for (const Case& c : cases) {
    // The default Syntax counts single-quoted braces, so '{' and '}' in the third case have to
    // balance.
    EXPECT_EQ(body_end(util::split_lines(c.text), 0, Syntax{}), c.end) << c.name;
  }
}

TEST(BodyEndTest, BracesInTheLanguagesCommentsAndStringsCountForNothing) {
  struct Case {
    std::string_view path;
    std::string_view text;  // the declaration is the first line
    std::size_t end;
  };
  // Counting the "}" in the Rust comment would end the body at 1 instead of 3. In the C++ case the
  // brace of the #define does count: the one after OPEN() closes it, and the last line closes the
  // body.
  const Case cases[] = {
      {"t.rs", "fn a() {\n    // }\n    check();\n}\nfn b() {}\n", 3},
      {"T.java", "void a() {\n  /* the closing\n     } */\n  check();\n}\nvoid b() {}\n", 4},
      {"t.py", "def a():\n    # see {docs}\n    check()\n\ndef b():\n    pass\n", 2},
      {"t.js", "it('x', () => {\n  c = '}';\n  check(c);\n});\nafter();\n", 3},
      {"T.kt", "fun a() {\n  val s = \"\"\"\n    }\n  \"\"\"\n  check(s)\n}\nfun b() {}\n", 5},
      // Not comments: "#" in a Python string, a C preprocessor line.
      {"t.py", "def a():\n    d = {'#': 1}\n    more()\n", 1},
      {"t.cc", "TEST(Macros, Open) {\n#define OPEN() {\n  OPEN() }\n}\nafter();\n", 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(body_end(util::split_lines(c.text), 0, syntax_of(c.path)), c.end)
        << c.path << ": " << c.text;
  }
}

TEST(BodyEndTest, StopsTwoThousandLinesBelowTheDeclaration) {
  std::string text = "fn long() {\n";
  // The closing brace lands at index 2501, out of reach, so the limit decides the result.
  for (int i = 0; i < 2500; ++i) text += "    step();\n";
  text += "}\n";
  EXPECT_EQ(body_end(util::split_lines(text), 0, syntax_of("long.rs")), 2000u);
}

TEST(SourceHashTest, StableUnderLayoutAndCommentAnnotations) {
  const std::string base =
      "// vell: verifies A\n#[test]\nfn t() {\n    a();\n    b();\n}\nfn u() {}\n";
  const auto hash_of = [](const std::string& text) {
    // Index 2 is the declaration and 1 the first hashed line, the attribute. Every variant below
    // must keep both in place.
    return source_hash(util::split_lines(text), 2, 1, syntax_of("t.rs"));
  };
  const std::string hash = hash_of(base);
  ASSERT_EQ(hash.size(), 16u);

  const std::string same[] = {
      "// vell: verifies A\n#[test]\nfn t() {\n\n    a();\n\n\n    b();\n}\nfn u() {}\n",
      "// vell: verifies A\n  #[test]\nfn t() {\n\t\ta();   \n  b();\n  }\nfn u() {}\n",
      "// vell: verifies A\n#[test]\nfn t() {\n    // vell: verifies B case \"x\"\n    a();\n"
      "    b();\n}\nfn u() {}\n",
      // Lines past the body's end are not part of the test.
      "// vell: verifies A\n#[test]\nfn t() {\n    a();\n    b();\n}\nfn u() { other(); }\n",
  };
  for (const std::string& text : same) EXPECT_EQ(hash_of(text), hash) << text;

  // Line breaks between statements are part of the hash, so joining a() and b() on one line
  // changes it, as does a comment that is no annotation.
  const std::string changed[] = {
      "// vell: verifies A\n#[test]\nfn t() {\n    a();\n    c();\n}\nfn u() {}\n",
      "// vell: verifies A\n#[test]\nfn t() {\n    a(); b();\n}\nfn u() {}\n",
      "// vell: verifies A\n#[ignore]\nfn t() {\n    a();\n    b();\n}\nfn u() {}\n",
      "// vell: verifies A\n#[test]\nfn t() {\n    a();\n    // a plain comment\n    b();\n}\n"
      "fn u() {}\n",
  };
  for (const std::string& text : changed) EXPECT_NE(hash_of(text), hash) << text;
}

}  // namespace
}  // namespace vell::scan
