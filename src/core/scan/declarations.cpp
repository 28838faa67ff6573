#include "core/scan/declarations.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "core/scan/pattern.hpp"
#include "util/utf8.hpp"

namespace vell::scan {

namespace {

// Shared pieces: a quoted name (double-quoted or single-quoted with backslash escapes, or
// backtick-quoted) in three groups, the chain of test-runner modifiers, and an each table.
const std::string kQuotedName = R"re((?:"((?:[^"\\]|\\.)*)"|'((?:[^'\\]|\\.)*)'|`([^`]*)`))re";
const std::string kModifiers =
    R"re((?:\s*\.\s*(?:only|skip|todo|concurrent|sequential|failing|fails|skipIf\([^)]*\)|runIf\([^)]*\)))*)re";
const std::string kEachSuffix = R"re((?:\s*\.\s*each\s*(?:\(.*\)|`[^`]*`))?)re";

// Words that start statements or expressions; a "method" whose type or name is one of them
// is a call or a statement, not a declaration.
constexpr std::array<std::string_view, 36> kKeywords = {
    "return", "if",     "else",  "while",     "for",       "foreach", "switch", "new",    "throw",
    "case",   "await",  "yield", "catch",     "using",     "delete",  "sizeof", "typeof", "lock",
    "when",   "do",     "try",   "assert",    "print",     "println", "echo",   "import", "package",
    "class",  "struct", "enum",  "interface", "namespace", "var",     "let",    "const",  "val"};

struct Entry {
  Shape shape;
  Pattern pattern;
};

std::vector<Entry> compile_declarations() {
  const std::pair<Shape, std::string> texts[] = {
      // TEST(Suite, Name) and its fixture and typed variants.
      {Shape::kSuite,
       R"re(^(?:TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\s*\(\s*(\w+)\s*,\s*(\w+)\s*\))re"},
      // TEST_CASE("name") and relatives, with an optional fixture first.
      {Shape::kPlain,
       R"re(^(?:TEST_CASE|SCENARIO|TEST_CASE_METHOD|TEST_CASE_FIXTURE)\s*\(\s*(?:\w+\s*,\s*)?)re" +
           kQuotedName},
      {Shape::kPlain, R"re(^TEST_METHOD\s*\(\s*(\w+))re"},
      // it("name"), test.only.each(...)("name"), scenario "name" and the like.
      {Shape::kPlain, "^(?:it|test|specify|scenario)" + kModifiers + kEachSuffix +
                          R"re(\s*\(?\s*)re" + kQuotedName},
      {Shape::kGroup,
       "^(?:describe|context|suite)" + kModifiers + kEachSuffix + R"re(\s*\(?\s*)re" + kQuotedName},
      {Shape::kPlain, R"re(^test\s+)re" + kQuotedName},
      {Shape::kPlain, R"re(\bfn\s+(\w+))re"},
      {Shape::kPlain, R"re(^(?:async\s+)?def\s+(?:self\.)?(\w+[?!]?))re"},
      {Shape::kPlain, R"re(\bfunc\s+(?:\([^)]*\)\s*)?(\w+))re"},
      {Shape::kPlain, R"re(\bfun\s+(?:<[^>]*>\s*)?(?:[\w.]+\.)?(?:`([^`]+)`|(\w+)))re"},
      {Shape::kPlain, R"re(\bfunction\s*\*?\s*(\w+))re"},
      // A method with modifiers, a return type (as few words as possible), an optional pointer
      // or reference mark and scope qualifiers before the name.
      {Shape::kMethod,
       R"re(^(?:(?:public|protected|private|internal|static|final|abstract|async|override|virtual|synchronized|open|suspend|inline|extern|unsafe|sealed|partial|new|default)\s+)*((?:[\w.:<>\[\],?*&]+\s+)+?)(?:[*&]\s*)?(?:\w+::)*(\w+)\s*\()re"},
  };
  std::vector<Entry> entries;
  for (const auto& [shape, text] : texts) entries.push_back(Entry{shape, Pattern(text)});
  return entries;
}

const std::vector<Entry>& declarations() {
  static const std::vector<Entry> compiled = compile_declarations();
  return compiled;
}

bool is_keyword(std::string_view word) {
  return std::find(kKeywords.begin(), kKeywords.end(), word) != kKeywords.end();
}

std::string_view first_word(std::string_view text) {
  text = util::trim_whitespace_start(text);
  std::size_t end = 0;
  while (end < text.size()) {
    const util::CodePoint cp = util::decode_code_point(text, end);
    if (cp.valid && util::is_unicode_whitespace(cp.value)) break;
    end += cp.length;
  }
  return text.substr(0, end);
}

std::optional<Declaration> build(Shape shape, const util::Captures& captures) {
  Declaration found;
  switch (shape) {
    case Shape::kPlain:
    case Shape::kGroup: {
      auto name = first_group(captures, 1, captures.size() - 1);
      if (!name) return std::nullopt;
      found.name = std::string(*name);
      found.group = shape == Shape::kGroup;
      return found;
    }
    case Shape::kSuite:
      found.name = std::string(captures.group(2).value_or(""));
      found.suite = std::string(captures.group(1).value_or(""));
      return found;
    case Shape::kMethod: {
      const std::string_view name = captures.group(2).value_or("");
      if (is_keyword(first_word(captures.group(1).value_or(""))) || is_keyword(name)) {
        return std::nullopt;
      }
      found.name = std::string(name);
      return found;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<Declaration> declaration(std::string_view line) {
  const std::string_view trimmed = util::trim_whitespace(line);
  for (const Entry& entry : declarations()) {
    auto captures = entry.pattern.search(trimmed);
    if (!captures) continue;
    if (auto found = build(entry.shape, *captures)) return found;
  }
  return std::nullopt;
}

}  // namespace vell::scan
