/*
 * Pins down how compiled patterns behave: error texts and offsets, Unicode-aware classes,
 * searching against full matching, captures, repeated matches, backtracking limits, escaping and
 * use from several threads. The tables of cases go through small helpers that compile a pattern or
 * run a match and record a test failure when an error comes back, so a broken pattern is not
 * mistaken for a plain "no match". Searches return two layers, an error on the outside and an
 * optional match within, and the tests check them in that order. Positions are half-open byte
 * ranges into UTF-8 text, not character counts.
 */
#include "util/regex.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace vell::util {

// GoogleTest finds this printer by argument-dependent lookup, so it has to sit in the namespace of
// Span itself. Inside the unnamed namespace below it would not be found.
void PrintTo(const Span& span, std::ostream* out) {
  *out << "[" << span.begin << ", " << span.end << ")";
}

namespace {

// Uses EXPECT rather than ASSERT because a function that returns a value cannot hold a fatal
// assertion. The streamed error is evaluated only when the check fails, which is the only time
// there is an error to read.
Regex compiled(std::string_view pattern, RegexOptions options = {}) {
  auto regex = Regex::compile(pattern, options);
  EXPECT_TRUE(regex.has_value()) << pattern << ": " << regex.error().message;
  if (!regex) {
    // An empty negative lookahead fails at every position, so after a recorded compile failure the
    // caller gets a usable pattern that matches nothing.
    return Regex::compile("(?!)").value();
  }
  return std::move(regex).value();
}

// Search semantics: a match anywhere in the subject.
bool found(const Regex& regex, std::string_view subject) {
  auto matched = regex.is_match(subject);
  EXPECT_TRUE(matched.has_value()) << matched.error().message;
  // An error is already recorded as a failure above, so a case that expects false cannot pass
  // because of it.
  return matched.value_or(false);
}

// Full-match semantics: the pattern covers the whole subject.
bool whole(const Regex& regex, std::string_view subject) {
  auto matched = regex.is_full_match(subject);
  EXPECT_TRUE(matched.has_value()) << matched.error().message;
  return matched.value_or(false);
}

// Reduces each match to the range of the whole match and drops its groups, so that tables can list
// plain offsets. After an error the list is empty, but the failed expectation still marks the
// test.
std::vector<Span> spans(const Regex& regex, std::string_view subject) {
  auto all = regex.find_all(subject);
  EXPECT_TRUE(all.has_value());
  std::vector<Span> result;
  for (const auto& captures : all.value_or(std::vector<Captures>{})) {
    result.push_back(captures.span());
  }
  return result;
}

TEST(RegexCompile, ReportsTheEnginesMessageAndOffset) {
  struct Case {
    std::string pattern;
    std::string message;
    std::size_t offset;
  };
  // Offsets count bytes from the start of the pattern and may equal its length: "(abc" is found
  // incomplete at 4, just past its last byte. In "[z-a]" offset 3 is the "a" that closes the
  // reversed range.
  const std::vector<Case> cases = {
      {"(abc", "missing closing parenthesis", 4},
      {"a{2,1}", "numbers out of order in {} quantifier", 5},
      {"[z-a]", "range out of order in character class", 3},
      {"\\", "\\ at end of pattern", 1},
      {"a\\Cb", "using \\C is disabled by the application", 3},
      {"\xff", "UTF-8 error: illegal byte (0xfe or 0xff)", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    auto regex = Regex::compile(c.pattern);
    // A fatal check, because error() may be read only when there is no value. It ends the whole
    // test, so later rows do not run after a failure here.
    ASSERT_FALSE(regex.has_value());
    EXPECT_EQ(regex.error().message, c.message);
    EXPECT_EQ(regex.error().offset, c.offset);
  }
}

TEST(RegexCompile, KeepsThePatternTextAndCountsGroups) {
  Regex regex = compiled(R"(^(?<prefix>[A-Z]+)-(?:x)?(\d+)$)");
  EXPECT_EQ(regex.pattern(), R"(^(?<prefix>[A-Z]+)-(?:x)?(\d+)$)");
  // The count leaves out both the whole match and the non-capturing (?:x), so the digits are group
  // 2.
  EXPECT_EQ(regex.group_count(), 2u);
  EXPECT_EQ(regex.group_index("prefix"), 1u);
  EXPECT_EQ(regex.group_index("missing"), std::nullopt);
}

TEST(RegexMatch, ClassesAndBoundariesAreUnicodeAware) {
  struct Case {
    std::string pattern;
    std::string subject;
    bool matches;
  };
  // The first rows need four decimal digits in any script, so three Arabic-Indic digits fail. In
  // the boundary rows an accented letter counts as a word character: "fasté" has no boundary after
  // the "t", while the guillemets around "fast" provide one on both sides.
  const std::vector<Case> cases = {
      // Identifiers whose number is written in other decimal digits.
      {R"(^REQ\-(SYS)\-\d{4,}$)", "REQ-SYS-٠١٢٣", true},  // Arabic-Indic
      {R"(^REQ\-(SYS)\-\d{4,}$)", "REQ-SYS-०००१", true},  // Devanagari
      {R"(^REQ\-(SYS)\-\d{4,}$)", "REQ-SYS-٠١٢", false},
      {R"(^REQ\-(SYS)\-\d{4,}$)", "REQ-SYS-①②③④", false},  // not decimal digits
      {R"(^\w+$)", "Größe_ü٣", true},
      {R"(^\s$)", "\u3000", true},
      {R"(\bfast\b)", "fasté", false},
      {R"(\bfast\b)", "éfast", false},
      {R"(\bfast\b)", "«fast»", true},
      {R"(\bna\b)", "naïve", false},
      // "." is any character but a line feed, one whole character at a time.
      {"^.$", "é", true},
      {"^.$", "😀", true},
      {"^.$", "\n", false},
      {"^.$", "\r", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern + " on " + c.subject);
    EXPECT_EQ(found(compiled(c.pattern), c.subject), c.matches);
  }
}

TEST(RegexMatch, WordSpaceAndDigitClassesFollowUnicodesProperties) {
  struct Case {
    std::string pattern;
    std::string subject;
    bool matches;
  };
  const std::vector<Case> cases = {
      // \w: Alphabetic, marks, decimal digits, connector punctuation, join controls.
      {R"(^\w+$)", "a\u203Fb", true},      // undertie, connector punctuation
      {R"(^\w+$)", "a\u200Db", true},      // zero width joiner
      {R"(^\w+$)", "t\u24B6b", true},      // circled capital A, an alphabetic symbol
      {R"(^\w+$)", "\u0BAA\u0BBE", true},  // Tamil letter and vowel sign
      {R"(^\w+$)", "e\u0301", true},       // combining acute accent
      {R"(^\w+$)", "x\u00B2", false},      // superscript two is a number, not a digit
      {R"(^\w+$)", "\u2167", true},        // roman numeral eight, a letter number
      {R"(^\W$)", "\u00B2", true},
      {R"(^[\w.]+$)", "a\u203Fb.\u24B6", true},
      {R"(^[^\w]$)", "\u00B2", true},
      {R"(^[^\w]$)", "\u200D", false},
      {R"(^[x\W]+$)", "x\u00B2-", true},
      {R"(^[x\W]+$)", "xa", false},
      {R"(^[^x\W]+$)", "ab\u24B6", true},
      {R"(^[^x\W]+$)", "ax", false},
      {R"(^[^x\W]$)", "\u00B2", false},
      {R"(^[\W^]+$)", "^-", true},
      // \d: decimal digits of any script, nothing else.
      {R"(^\d+$)", "\u0660\u0661\u0669", true},  // Arabic-Indic
      {R"(^\d$)", "\u00B2", false},
      // \s: White_Space.
      {R"(^\s$)", "\u00A0", true},
      {R"(^\s$)", "\u2003", true},
      {R"(^\s$)", "\u0085", true},
      {R"(^\s$)", "\u180E", false},  // Mongolian vowel separator left White_Space
      {R"(^\S$)", "\u180E", true},
      {R"(^[\s,]+$)", ",\u2003", true},
      {R"(^[^\s]$)", "\u180E", true},
      {R"(^[\S]$)", "\u00A0", false},
      // \b and \B are boundaries of that \w.
      {R"(\bb)", "a\u203Fb", false},
      {R"(a\b)", "a\u200Db", false},
      {R"(t\b)", "t\u24B6b", false},
      {R"(\btest_x\b)", "fn test_x\u00B2()", true},
      {R"(\Bb)", "a\u203Fb", true},
      {R"(x\B)", "x\u00B2", false},
      {R"(^\b$)", "", false},
      {R"(\b)", "\u00B2", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern + " on " + c.subject);
    EXPECT_EQ(found(compiled(c.pattern), c.subject), c.matches);
  }
}

// A backslash followed by "w" is a class escape only in some places. After another backslash, or
// between \Q and \E, it is literal text, and a "[" inside a comment, a verb name or a callout
// string opens no class.
TEST(RegexCompile, ClassEscapesAreFoundOnlyWhereTheyAreEscapes) {
  struct Case {
    std::string pattern;
    std::string subject;
    bool matches;
  };
  // U+24B6 serves as the probe: it is a symbol by category but alphabetic by property, so it
  // matches \w only under the wide definition tested above. In the first \Q row, \w[ is literal
  // text and the \w after \E must still match the probe.
  const std::vector<Case> cases = {
      {R"(^\\w$)", R"(\w)", true},  // a backslash, then w
      {R"(^\\w$)", "a", false},
      {R"(^\Q\w[\E\w$)", "\\w[\u24B6", true},
      {R"(^[\Q]\w\E]+$)", "]\\w", true},
      {R"(^[\Q]\w\E]+$)", "a", false},
      {R"(^[]\w]+$)", "]\u24B6", true},  // a leading "]" is a member
      {R"(^[\]\w]+$)", "]\u24B6", true},
      {R"(^[[:digit:]\w]+$)", "1\u24B6", true},
      {R"(^[[:x\w]+$)", "[:x\u24B6", true},  // not a POSIX item
      {R"(^\c[\w$)", "\x1B\u24B6", true},    // \c[ is the escape character
      {R"(^(?#[)\w$)", "\u24B6", true},
      {"(?x)^ \\w # a [ comment\n \\w $", "a\u24B6", true},
      {"(?x)^ \\w # a [ comment\n \\w $", "a\u00B2", false},
      {"^(?x: \\w # [\n)[#]\\w$", "a#\u24B6", true},
      {"^(?x)(?-x)[#]\\w$", "#\u24B6", true},
      {R"(^(*MARK:[)\w$)", "\u24B6", true},
      {R"(^(?C"[")\w$)", "\u24B6", true},
      {R"(^(*positive_lookahead:\w)..$)", "\u24B6x", true},
      {R"((?<=\w)x)", "\u24B6x", true},
      {R"((?<name>\w)\k<name>)", "\u24B6\u24B6", true},
      {R"((?i)\bK)", "a\u212A", false},  // the Kelvin sign is a letter
      {R"((?i)\bk)", "-\u212A", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern + " on " + c.subject);
    EXPECT_EQ(found(compiled(c.pattern), c.subject), c.matches);
  }
  // Errors point into the pattern as written and are the engine's own.
  struct Refused {
    std::string pattern;
    std::string message;
    std::size_t offset;
  };
  // Offsets must refer to the text the caller wrote, even after class escapes. In the first row \w
  // and \s take bytes 0 to 3 and "(abc" takes 4 to 7, so the missing parenthesis is reported at 8.
  const std::vector<Refused> refused = {
      {R"(\w\s(abc)", "missing closing parenthesis", 8},
      {R"(\w[z-a])", "range out of order in character class", 5},
      {R"([\w-a])", "invalid range in character class", 3},
      {R"([a-\s])", "invalid range in character class", 5},
      {R"(\b+)", "quantifier does not follow a repeatable item", 2},
      {R"(\w[\w)", "missing terminating ] for character class", 5},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.pattern);
    auto regex = Regex::compile(r.pattern);
    ASSERT_FALSE(regex.has_value());
    EXPECT_EQ(regex.error().message, r.message);
    EXPECT_EQ(regex.error().offset, r.offset);
    EXPECT_EQ(regex.error().kind, RegexError::Kind::kPattern);
  }
}

// Perl-style engines by default let "$" match just before a last line feed. Here an identifier
// with a trailing newline must be refused, so "$" holds only at the very end.
TEST(RegexMatch, DollarNeverMatchesBeforeAFinalNewline) {
  Regex id = compiled(R"(^REQ-SYS-\d{4}$)");
  EXPECT_TRUE(found(id, "REQ-SYS-0001"));
  EXPECT_FALSE(found(id, "REQ-SYS-0001\n"));
  EXPECT_FALSE(found(id, "REQ-SYS-0001\r\n"));
  // Without a multi-line mode "^" holds only at the start of the subject.
  EXPECT_FALSE(found(id, "x\nREQ-SYS-0001"));
}

TEST(RegexMatch, CaseInsensitiveFoldsNonAsciiLetters) {
  struct Case {
    std::string pattern;
    bool option;
    std::string subject;
    bool matches;
  };
  // Folding can come from the option or from an inline (?i); the second row has neither and stays
  // case-sensitive. "ß" pairs with the single capital letter "ẞ", one character for one, and not
  // with "SS".
  const std::vector<Case> cases = {
      {"été", true, "ÉTÉ", true},
      {"été", false, "ÉTÉ", false},
      {"(?i)été", false, "ÉtÉ", true},
      {"ΣΟΦΙΑ", true, "σοφια", true},
      {"straße", true, "STRAẞE", true},
      {"(?i)\\bärger\\b", false, "ÄRGER im Büro", true},
      {"(?i)\\bärger\\b", false, "Ärgernis", false},
      {"(?i)\\bfast\\b", false, "Fast start", true},
      {"(?i)\\bfast\\b", false, "faster start", false},
      {"REQ", true, "req", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern + " on " + c.subject);
    EXPECT_EQ(found(compiled(c.pattern, RegexOptions{c.option}), c.subject), c.matches);
  }
}

TEST(RegexMatch, FullMatchCoversTheWholeSubjectWhileSearchFindsAnywhere) {
  // The order of the alternatives matters: a search settles for "a" in "ab", so a full match must
  // go back and try the second alternative. Checking the length of an ordinary search result would
  // wrongly reject "ab".
  Regex regex = compiled("a|ab");
  EXPECT_TRUE(whole(regex, "ab"));
  EXPECT_FALSE(whole(regex, "xab"));
  EXPECT_FALSE(whole(regex, "abx"));
  EXPECT_TRUE(found(regex, "xab"));

  // The outer has_value() says that matching ran without error, the inner one that something
  // matched. Both must be checked before the match is read.
  auto entire = regex.full_match("ab");
  ASSERT_TRUE(entire.has_value());
  ASSERT_TRUE(entire->has_value());
  EXPECT_EQ((*entire)->text(), "ab");

  auto none = regex.full_match("abab");
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->has_value());

  // An unanchored pattern passes a search anywhere in the identifier.
  EXPECT_TRUE(found(compiled("SYS"), "XSYSX"));
  // The empty pattern matches at the start of any subject.
  EXPECT_TRUE(found(compiled(""), "anything"));
}

TEST(RegexCaptures, GroupsByIndexAndNameWithByteOffsets) {
  Regex regex = compiled(
      R"re(verifies\(\s*"(?<activity>[^"]+)"\s*(?:,\s*case\s*=\s*"(?<case>[^"]*)"\s*)?\))re");

  auto with_case = regex.search(R"(«é» @verifies("VA-ÄÖ-1", case="") x)");
  ASSERT_TRUE(with_case.has_value());
  ASSERT_TRUE(with_case->has_value());
  // The first dereference unwraps the result and the second the optional match. The reference
  // stays valid only as long as with_case does.
  const Captures& a = **with_case;
  // Unlike group_count(), size() includes the whole match as group 0: two groups give 3.
  EXPECT_EQ(a.size(), 3u);
  EXPECT_EQ(a.text(), R"(verifies("VA-ÄÖ-1", case=""))");
  // «, é and » take two bytes each.
  EXPECT_EQ(a.span(), (Span{8, 38}));
  EXPECT_EQ(a.group(1), "VA-ÄÖ-1");
  // The match starts at 8, verifies( takes nine bytes and the quote one, so the name starts at 18.
  // It is nine bytes long because "Ä" and "Ö" take two each, which gives 27 as the end.
  EXPECT_EQ(a.group_span(1), (Span{18, 27}));
  EXPECT_EQ(a.named("activity"), "VA-ÄÖ-1");
  // An empty group that took part is present; one that did not is absent.
  EXPECT_EQ(a.named("case"), "");
  EXPECT_EQ(a.group(3), std::nullopt);
  EXPECT_EQ(a.named("nope"), std::nullopt);

  auto without_case = regex.search(R"(@verifies("VA-1"))");
  ASSERT_TRUE(without_case.has_value() && without_case->has_value());
  // The optional part was skipped as a whole, so its group is absent rather than empty.
  EXPECT_EQ((*without_case)->group(2), std::nullopt);
  EXPECT_EQ((*without_case)->named("case"), std::nullopt);

  // The pattern demands double quotes, so this is a successful search without a match, not an
  // error.
  auto missing = regex.search("@verifies('VA-1')");
  ASSERT_TRUE(missing.has_value());
  EXPECT_FALSE(missing->has_value());
}

TEST(RegexCaptures, DuplicateNamesGiveTheGroupThatTookPart) {
  // (?J) permits the repeated name. On "12em" the first alternative reads "12" and fails at "px";
  // the second then takes all of "12em" and gives back "em". Group 1 is therefore unset and the
  // text is in group 2.
  Regex regex = compiled(R"((?J)(?:(?<n>\d+)px|(?<n>\w+)em))");
  auto match = regex.search("12em");
  ASSERT_TRUE(match.has_value() && match->has_value());
  EXPECT_EQ((*match)->named("n"), "12");
  EXPECT_EQ((*match)->group(1), std::nullopt);
  // The index lookup knows only the pattern and gives the first group of that name, even though
  // group 2 took part here. Reading by name is what finds the right one.
  EXPECT_EQ(regex.group_index("n"), 1u);
}

TEST(RegexCaptures, SearchStartsAtAByteOffsetAndLooksBehindIt) {
  Regex regex = compiled(R"((?<=-)\d+)");
  // The "1" at offset 2 lies before the start and is skipped. The reported span still counts from
  // the beginning of the subject, not from offset 3.
  auto first = regex.search("a-1 b-22", 3);
  ASSERT_TRUE(first.has_value() && first->has_value());
  EXPECT_EQ((*first)->span(), (Span{6, 8}));
  // A start beyond the three bytes of the subject gives no match instead of an error.
  auto past_end = regex.search("a-1", 4);
  ASSERT_TRUE(past_end.has_value());
  EXPECT_FALSE(past_end->has_value());
}

TEST(RegexFindAll, ReturnsNonOverlappingMatchesInOrder) {
  struct Case {
    std::string pattern;
    std::string subject;
    std::vector<Span> expected;
  };
  // On "baaa", "a*" matches empty at 0 and then takes 1 to 4; the empty match at 4 is dropped
  // because the previous one ended there. On "é" the step after an empty match covers the whole
  // character, so the next position is 2 and never 1, inside it.
  const std::vector<Case> cases = {
      {R"(\d+)", "a1 b22 ٣", {{1, 2}, {4, 6}, {7, 9}}},
      {"aa", "aaaaa", {{0, 2}, {2, 4}}},
      {"x", "", {}},
      {"x", "abc", {}},
      // Empty matches: never twice at one position, never where the previous match ended.
      {"", "", {{0, 0}}},
      {"", "ab", {{0, 0}, {1, 1}, {2, 2}}},
      {"", "é", {{0, 0}, {2, 2}}},
      {R"(\b)", "ab cd", {{0, 0}, {2, 2}, {3, 3}, {5, 5}}},
      {"a*", "baaa", {{0, 0}, {1, 4}}},
      {"a*", "aab", {{0, 2}, {3, 3}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern + " on " + c.subject);
    EXPECT_EQ(spans(compiled(c.pattern), c.subject), c.expected);
  }
}

TEST(RegexFindAll, KeepsTheGroupsOfEveryMatch) {
  Regex regex = compiled(R"((?<key>\w+)=(?<value>\w*))");
  auto all = regex.find_all("a=1, bé=, c=3");
  ASSERT_TRUE(all.has_value());
  ASSERT_EQ(all->size(), 3u);
  EXPECT_EQ((*all)[1].named("key"), "bé");
  // \w* took part and matched nothing, so the value is an empty string and not absent.
  EXPECT_EQ((*all)[1].named("value"), "");
  EXPECT_EQ((*all)[2].group(2), "3");
}

TEST(RegexMatch, InvalidUtf8InTheSubjectNeverMatchesButIsNoError) {
  Regex word = compiled(R"(\w+)");
  // The literal is split because a hex escape takes all hex digits that follow, and "c" and "d"
  // would join "\xfe". The two bad bytes sit at 2 and 3, so they separate the words and keep their
  // place in the offsets.
  EXPECT_EQ(spans(word,
                  "ab\xff\xfe"
                  "cd"),
            (std::vector<Span>{{0, 2}, {4, 6}}));
  EXPECT_FALSE(found(compiled("^.$"), "\xff"));
}

TEST(RegexLimits, CatastrophicBacktrackingIsAnErrorNotANoMatch) {
  // The final "!" makes each attempt fail at "$" only after the run of "a" has been read. For
  // ^(a+)+$ there are 2^39 ways to cut 40 letters into groups, and plain backtracking would try
  // them all.
  const std::string subject = std::string(40, 'a') + "!";
  for (const std::string pattern : {"^(a+)+$", "^(\\w+\\s?)*$", "(a|aa)+$"}) {
    SCOPED_TRACE(pattern);
    Regex regex = compiled(pattern);
    auto searched = regex.is_match(subject);
    ASSERT_FALSE(searched.has_value());
    EXPECT_EQ(searched.error().message, "match limit exceeded");
    // Lets a caller tell an exhausted budget from other errors without comparing message text.
    EXPECT_TRUE(searched.error().budget_exhausted());

    // The remaining entry points must pass the error on too, as an empty result would look like a
    // finished search that found nothing.
    auto captures = regex.search(subject);
    EXPECT_FALSE(captures.has_value());
    auto all = regex.find_all(subject);
    EXPECT_FALSE(all.has_value());
    auto full = regex.is_full_match(subject);
    EXPECT_FALSE(full.has_value());
  }
}

TEST(RegexLimits, DeepButLinearMatchesStillComplete) {
  // Each repetition of a capturing alternative nests one backtracking frame.
  Regex regex = compiled(R"re(^"((?:[^"\\]|\\.)*)"$)re");
  // 200,000 repetitions need a lot of backtracking state but no repeated work. Lowering the match
  // limit to stop runaway patterns sooner can break this case.
  const std::string body(200000, 'x');
  auto match = regex.full_match("\"" + body + "\"");
  ASSERT_TRUE(match.has_value()) << match.error().message;
  ASSERT_TRUE(match->has_value());
  EXPECT_EQ((*match)->group(1)->size(), body.size());
}

TEST(RegexEscape, EscapesEveryMetacharacterAndNothingElse) {
  struct Case {
    std::string text;
    std::string escaped;
  };
  // "-" and "#" are escaped because they have a meaning inside a class and in extended mode.
  // Letters, digits, "_", "/", blanks and non-ASCII characters stay as they are; bare blanks mean
  // the result relies on being compiled without extended mode.
  const std::vector<Case> cases = {
      {"", ""},
      {"SYS", "SYS"},
      {"SUB-1", R"(SUB\-1)"},
      {"A.B", R"(A\.B)"},
      {R"(\.+*?()|[]{}^$#&-~)", R"(\\\.\+\*\?\(\)\|\[\]\{\}\^\$\#\&\-\~)"},
      {"a b_c/d\tÄ😀", "a b_c/d\tÄ😀"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(regex_escape(c.text), c.escaped);
  }
}

TEST(RegexEscape, EscapedTextMatchesExactlyItself) {
  using namespace std::string_literals;
  // The s suffix keeps the full length of the text with the embedded NUL; built from a plain
  // literal, the string would end at "nul".
  const std::vector<std::string> texts = {
      R"(\.+*?()|[]{}^$#&-~)", "C++ (v2.0) [draft]",    "a.b",        "\\Q\\E\\d\\b",    "(?i)x",
      "naïve — ü ٣ 😀",         "line\nbreak  and\ttab", "nul\0byte"s, "# not a comment",
  };
  for (const auto& text : texts) {
    SCOPED_TRACE(text);
    Regex literal = compiled(regex_escape(text));
    EXPECT_TRUE(whole(literal, text));
    // Escaped parentheses must open no group, or the numbers of groups in a surrounding pattern
    // would shift.
    EXPECT_EQ(literal.group_count(), 0u);
    auto found_at = literal.search("«" + text + "»");
    ASSERT_TRUE(found_at.has_value() && found_at->has_value());
    // The opening guillemet takes two bytes, so the match starts at 2, and size() is in bytes as
    // well.
    EXPECT_EQ((*found_at)->span(), (Span{2, 2 + text.size()}));
  }
  // A metacharacter no longer stands for anything else.
  EXPECT_FALSE(found(compiled(regex_escape("a.b")), "axb"));
  EXPECT_FALSE(found(compiled(regex_escape("a+")), "aa"));
  EXPECT_FALSE(found(compiled(regex_escape("[ab]")), "a"));
}

TEST(RegexEscape, BuildsCaseInsensitiveWordPatternsForAnyKeyword) {
  struct Case {
    std::string keyword;
    std::string statement;
    bool matches;
  };
  const std::vector<Case> cases = {
      {"fast", "The FAST path", true},
      {"fast", "a faster path", false},
      {"T.B.D", "value is t.b.d here", true},
      {"T.B.D", "value is TxBxD here", false},
      {"ÜBER", "die über-Funktion", true},
      {"über", "Überall", false},
      {"a|b", "x a|b y", true},
      {"a|b", "x a y", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keyword + " in " + c.statement);
    // The keyword is escaped before the boundaries are added. Unescaped, "a|b" would split the
    // pattern into \ba and b\b and match the lone "a" in "x a y". The boundaries suit keywords
    // that begin and end with a word character, as those in the table do.
    Regex keyword = compiled("(?i)\\b" + regex_escape(c.keyword) + "\\b");
    EXPECT_EQ(found(keyword, c.statement), c.matches);
  }
}

TEST(RegexSharing, CopiesShareTheCodeAndThreadsMatchConcurrently) {
  std::optional<Regex> copy;
  {
    Regex original = compiled(R"(^(?<id>REQ-\d+)$)");
    // The original is destroyed at the end of this block, so the copy must keep the compiled code
    // alive by itself.
    copy = original;
  }
  auto still_works = copy->search("REQ-42");
  ASSERT_TRUE(still_works.has_value() && still_works->has_value());
  EXPECT_EQ((*still_works)->named("id"), "REQ-42");

  const Regex shared = *copy;
  // One counter per thread: each thread writes only its own element, so no lock is needed.
  std::vector<int> failures(8, 0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < failures.size(); ++t) {
    // t is captured by value because the loop goes on changing it. The references stay valid
    // because the threads are joined before the test ends.
    threads.emplace_back([&shared, &failures, t] {
      for (int i = 0; i < 2000; ++i) {
        // Gives each thread its own identifiers, for example REQ-19 for thread 3 at i = 2. Match
        // state leaking between threads would show up as a wrong id. The factor 8 must stay equal
        // to the number of threads.
        std::string id = "REQ-" + std::to_string(i * 8 + static_cast<int>(t));
        auto match = shared.search(id);
        if (!match || !*match || (*match)->named("id") != id) {
          ++failures[t];
        }
        // The added "x" breaks the match at "$", so both an error and a match count as failures.
        auto miss = shared.is_match(id + "x");
        if (!miss || *miss) {
          ++failures[t];
        }
      }
    });
  }
  for (auto& thread : threads) {
    // All threads must finish before the counters are read below.
    thread.join();
  }
  EXPECT_EQ(failures, std::vector<int>(8, 0));
}

}  // namespace
}  // namespace vell::util
