/*
 * Builds findings from rule codes and checks what each carries, how the chained setters change it
 * and what reaches its JSON. A finding takes its severity from the rule table, and an unknown code
 * yields an error value instead of a finding. Subject, location and field start out unset; a later
 * call replaces what an earlier one stored. Golden files hold the longer JSON texts. The last test
 * covers the conversion of a byte offset into the line and column that a location holds.
 */
#include "core/model/diagnostic.hpp"

#include <gtest/gtest.h>

#include "core/model/rules.hpp"
#include "golden.hpp"

namespace vell::model {
namespace {

using testing::pretty_json;
using testing::read_golden;

// The check is EXPECT_ because ASSERT_ can only return from a void function. The value is taken
// even after a failed check, so callers have to pass a code that exists.
Diagnostic make(std::string_view code, std::string message) {
  auto made = Diagnostic::make(code, std::move(message));
  EXPECT_TRUE(made.has_value()) << code;
  return std::move(made).value();
}

// The loop takes in any rule added to the table, but it compares the table with itself. The
// literal codes below it pin real severities, so a changed entry among them is noticed.
TEST(DiagnosticTest, SeverityAlwaysComesFromTheRule) {
  for (const Rule& rule : rules::all()) {
    const Diagnostic d = make(rule.code, "m");
    EXPECT_EQ(d.severity(), rule.severity) << rule.code;
    EXPECT_EQ(d.code(), rule.code);
  }
  for (const char* code : {"VL018", "VL021", "VL029", "VL031"}) {
    EXPECT_EQ(make(code, "m").severity(), Severity::kWarning) << code;
  }
  EXPECT_EQ(make("VL001", "m").severity(), Severity::kError);
}

TEST(DiagnosticTest, CodeDoesNotPointIntoCallerStorage) {
  std::string code = "VL002";
  const Diagnostic d = make(code, "m");
  // The new text has the same length and overwrites the old characters in place. A finding that
  // kept a view of the argument would now read XXXXX.
  code = "XXXXX";
  EXPECT_EQ(d.code(), "VL002");
}

// Codes match exactly: lower case fails, and so does VL1000, although it begins with the valid
// code VL100.
TEST(DiagnosticTest, UnknownCodeIsAnErrorValue) {
  for (const char* code : {"VL032", "vl001", "", "VL1000"}) {
    const auto made = Diagnostic::make(code, "m");
    ASSERT_FALSE(made.has_value()) << code;
    EXPECT_EQ(made.error().message(), std::string("unknown rule code ") + code);
  }
}

TEST(DiagnosticTest, NewFindingHasNoSubjectLocationOrField) {
  const Diagnostic d = make("VL015", "unknown parent `R-9`");
  EXPECT_EQ(d.message(), "unknown parent `R-9`");
  EXPECT_FALSE(d.subject().has_value());
  EXPECT_FALSE(d.location().has_value());
  EXPECT_FALSE(d.field().has_value());
  EXPECT_EQ(pretty_json(d) + "\n", read_golden("diagnostic_bare.json"));
}

// The second subject replaces the first even though it is of another kind, and the second at()
// replaces path, line and column together.
TEST(DiagnosticTest, BuildersChainAndReplace) {
  const Diagnostic d = make("VL100", "expected `=`")
                           .at("elsewhere.toml", 9, 9)
                           .subject(RequirementId("R-1"))
                           .subject(NeedId("NEED-0001"))
                           .at(".vell/needs/NEED-0001.toml", 3, 14)
                           .field("trace.parents");
  ASSERT_TRUE(d.subject().has_value());
  EXPECT_EQ(d.subject()->kind(), EntityKind::kNeed);
  EXPECT_EQ(d.location(), (Location{".vell/needs/NEED-0001.toml", 3, 14}));
  EXPECT_EQ(d.field(), "trace.parents");
  EXPECT_EQ(pretty_json(d) + "\n", read_golden("diagnostic_at.json"));
}

// file() sets a whole new location. The path is the same as before, yet 4 and 1 are gone and do
// not linger beside it.
TEST(DiagnosticTest, FileAfterAtDropsLineAndColumn) {
  const Diagnostic d = make("VL021", "content hash is stale")
                           .at(".vell/requirements/KELO-SYS-0001.toml", 4, 1)
                           .file(".vell/requirements/KELO-SYS-0001.toml")
                           .subject(RequirementId("KELO-SYS-0001"));
  EXPECT_EQ(d.location(), (Location{".vell/requirements/KELO-SYS-0001.toml", {}, {}}));
  EXPECT_EQ(pretty_json(d) + "\n", read_golden("diagnostic_file.json"));
}

TEST(DiagnosticTest, LineResolutionCanPlaceAStoredFinding) {
  std::vector<Diagnostic> findings{make("VL002", "m").file("a.toml").field("category")};
  Diagnostic& d = findings.front();
  // The path argument comes from the very location that at() replaces, so at() has to cope with
  // being handed its own finding's path.
  d.at(d.location()->path, 2, 12);
  EXPECT_EQ(findings.front().location(), (Location{"a.toml", 2, 12}));
}

TEST(DiagnosticTest, FieldPathIsNeverWrittenToJson) {
  const std::string json = pretty_json(make("VL012", "m").field("trace.parents"));
  EXPECT_EQ(json.find("trace.parents"), std::string::npos);
  // Looking for the key as well as the value also catches a field written as null.
  EXPECT_EQ(json.find("field"), std::string::npos);
}

// The byte FF never occurs in UTF-8, so no JSON string can hold this path. The whole document
// fails instead of dropping or altering the path.
TEST(DiagnosticTest, NonUtf8PathFailsTheDocument) {
  const Diagnostic d = make("VL102", "m").at(std::filesystem::path("bad\xFF.toml"), 1, 1);
  EXPECT_EQ(pretty_json(d), "failed: path contains invalid UTF-8 characters");
  EXPECT_EQ(pretty_json(*d.location()), "failed: path contains invalid UTF-8 characters");
}

TEST(DiagnosticTest, LocationJsonWritesNullsUntilResolved) {
  EXPECT_EQ(pretty_json(Location{"x.toml", {}, {}}),
            "{\n  \"path\": \"x.toml\",\n  \"line\": null,\n  \"column\": null\n}");
  EXPECT_EQ(pretty_json(Location{"x.toml", 1, 2}),
            "{\n  \"path\": \"x.toml\",\n  \"line\": 1,\n  \"column\": 2\n}");
}

TEST(LineColTest, Positions) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t offset;
    LineCol expected;
  };
  const Case cases[] = {
      {"start", "abc\ndef", 0, {1, 1}},
      {"empty text", "", 0, {1, 1}},
      {"empty text past end", "", 5, {1, 1}},
      {"mid first line", "abc\ndef", 2, {1, 3}},
      {"on line feed", "abc\ndef", 3, {1, 4}},
      {"after line feed", "abc\ndef", 4, {2, 1}},
      {"crlf: b", "a\r\nb", 3, {2, 1}},
      {"crlf: line feed", "a\r\nb", 2, {1, 3}},
      {"lone cr is no line end", "a\rb", 2, {1, 3}},
      {"tab counts one", "\tx", 1, {1, 2}},
      {"end of text", "ab\ncd", 5, {2, 3}},
      {"beyond end", "ab\ncd", 99, {2, 3}},
      {"beyond end after feed", "ab\n", 99, {2, 1}},
      {"two-byte char", "k = 1\n\xC3\xA9x", 8, {2, 2}},
      {"four-byte char", "\xF0\x9F\x98\x80=", 4, {1, 2}},
      {"blank lines", "\n\n\nx", 3, {4, 1}},
      // Not a character boundary: reported at the character that holds the offset.
      {"inside two-byte char", "a\xC3\xA9x", 2, {1, 2}},
      {"inside four-byte char", "\xF0\x9F\x98\x80=", 3, {1, 1}},
      {"stray continuation bytes", "\n\x80\x80\x80\x80\x80x", 6, {2, 1}},
      {"on stray continuation byte", "\n\x80\x80\x80\x80\x80x", 5, {2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(diagnostic::line_col(c.text, c.offset), c.expected);
  }
}

}  // namespace
}  // namespace vell::model
