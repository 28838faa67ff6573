/*
 * Checks how errors are shown and taken apart: the message for users, the debug form, the wrapped
 * cause and access to the variant inside. One shared table from `cases()` feeds both the message
 * test and the source test, so a row added there is checked for both. The debug form has a table
 * of its own, because it quotes and escapes values that the message prints differently. The last
 * test covers `Result`, which carries either a value or such an error.
 */
#include "core/model/vell_error.hpp"

#include <gtest/gtest.h>

namespace vell::model {
namespace {

// Leaves the second member empty, so the debug form falls back to the quoted message. The debug
// test also builds a cause with that member set, and there it is printed as it stands.
Cause cause(std::string message) { return Cause{std::move(message), {}}; }

struct Case {
  const char* name;
  VellError error;
  std::string message;
  // True for the variants built with a `Cause`. Variants that keep the reason as plain text, such
  // as `TestResults` and `Git`, have no source.
  bool has_source;
};

// Built on the first call and then shared by the tests that loop over it, which get it as const
// and cannot change it for one another.
const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"Io", errors::Io{".vell/config.toml", cause("No such file or directory (os error 2)")},
       "io error on .vell/config.toml: No such file or directory (os error 2)", true},
      {"TomlParse",
       errors::TomlParse{".vell/evidence.toml", cause("TOML parse error at line 1, column 5\n  |")},
       "failed to parse TOML .vell/evidence.toml: TOML parse error at line 1, column 5\n  |", true},
      {"TomlEdit", errors::TomlEdit{"R-1.toml", cause("expected `=`")},
       "failed to parse TOML R-1.toml: expected `=`", true},
      {"TomlSerialize", errors::TomlSerialize{cause("unsupported None value")},
       "failed to serialize TOML: unsupported None value", true},
      {"UnsupportedSchemaVersion", errors::UnsupportedSchemaVersion{".vell/config.toml", 0, 1},
       ".vell/config.toml has schema_version 0, but this vell supports schema_version 1", false},
      {"InvalidIdPattern", errors::InvalidIdPattern{"^(REQ", cause("missing closing parenthesis")},
       "invalid id pattern regex `^(REQ`: missing closing parenthesis", true},
      {"InvalidScanPattern", errors::InvalidScanPattern{"a/**b, [c", "unclosed character class"},
       "invalid scan exclude pattern `a/**b, [c`: unclosed character class", false},
      {"TestResults", errors::TestResults{"out/junit.xml", "unexpected end of input"},
       "failed to parse test results out/junit.xml: unexpected end of input", false},
      {"RequirementNotFound", errors::RequirementNotFound{RequirementId(" kelo-sys-0001")},
       "requirement ` kelo-sys-0001` not found", false},
      {"Git", errors::Git{"could not find repository"}, "git error: could not find repository",
       false},
      {"BaselineNotFound", errors::BaselineNotFound{"v1.0"},
       "baseline `v1.0` not found \xE2\x80\x94 create it with `vell baseline v1.0`", false},
      {"InvalidBaselineName", errors::InvalidBaselineName{""},
       "invalid baseline name ``: must be non-empty and contain no `/` or whitespace", false},
      {"ChangedWhileWriting, one file", errors::ChangedWhileWriting{{".vell/requirements/R-1.toml"}},
       ".vell/requirements/R-1.toml changed while vell was writing; run the command again",
       false},
      {"ChangedWhileWriting, two files", errors::ChangedWhileWriting{{"R-1.toml", "N-2.toml"}},
       "2 files changed while vell was writing; run the command again: R-1.toml, N-2.toml",
       false},
      {"LinkOutside", errors::LinkOutside{".vell/evidence.toml", "/home/u/.profile", {}},
       "refusing to follow `.vell/evidence.toml`: the symbolic link leads out of the repository, "
       "to `/home/u/.profile`",
       false},
      {"LinkOutside, names holding control characters, and a remedy",
       errors::LinkOutside{"S\x1b[2J", "/x\n\x1b[32m\u2713 ok\x1b[0m", "move it"},
       "refusing to follow `S\\u{1b}[2J`: the symbolic link leads out of the repository, "
       "to `/x\\u{a}\\u{1b}[32m\u2713 ok\\u{1b}[0m`; move it",
       false},
  };
  return all;
}

TEST(VellErrorTest, RendersEachTemplate) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.error.message(), c.message);
  }
}

// The cause's text is part of the full message as well, but `source()` gives it alone: `denied`,
// without the `io error on x` before it.
TEST(VellErrorTest, OnlyWrappingVariantsHaveASource) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.error.source() != nullptr, c.has_source);
  }
  const VellError io = errors::Io{"x", cause("denied")};
  ASSERT_NE(io.source(), nullptr);
  EXPECT_EQ(io.source()->message, "denied");
}

TEST(VellErrorTest, VariantIsReachable) {
  const VellError error = errors::Git{"no HEAD"};
  ASSERT_NE(error.get_if<errors::Git>(), nullptr);
  EXPECT_EQ(error.get_if<errors::Git>()->reason, "no HEAD");
  EXPECT_EQ(error.get_if<errors::Io>(), nullptr);
  // The index counts from 0 in the order the variant declares its alternatives, so adding or
  // moving one ahead of `Git` breaks this check.
  EXPECT_EQ(error.variant().index(), 9u);
}

TEST(VellErrorTest, InvalidUtf8PathIsShownLossilyButKept) {
  // Neither `\xFF` nor `\xFE` can occur in UTF-8. The message shows one replacement character, the
  // bytes `EF BF BD`, for each of them, so two bad bytes give two.
  const std::string raw = "req/\xFF\xFEx.toml";
  const VellError error = errors::TestResults{std::filesystem::path(raw), "bad"};
  EXPECT_EQ(error.message(),
            "failed to parse test results req/\xEF\xBF\xBD\xEF\xBF\xBDx.toml: bad");
  // The replacement is for display only; the stored path must keep its bytes, or it would no
  // longer name the same file.
  EXPECT_EQ(error.get_if<errors::TestResults>()->path.native(), raw);
}

TEST(VellErrorTest, DebugFormNamesVariantAndFields) {
  struct DebugCase {
    VellError error;
    std::string debug;
  };
  // Variants with named fields print in braces and the others in parentheses. The expected texts
  // are raw strings, so a backslash in them is a real character of the output: a quote inside a
  // path appears as `\"`. A byte that is not UTF-8 is printed as `\xff` here, where the message
  // would replace it.
  const DebugCase debug_cases[] = {
      {errors::Io{"a \"b\".toml", Cause{"denied", "Os { code: 13 }"}},
       R"(Io { path: "a \"b\".toml", source: Os { code: 13 } })"},
      {errors::TomlParse{"c.toml", cause("line 1\nbad")},
       R"(TomlParse { path: "c.toml", source: "line 1\nbad" })"},
      {errors::TomlSerialize{cause("oops")}, R"(TomlSerialize("oops"))"},
      {errors::UnsupportedSchemaVersion{"c.toml", 2, 1},
       R"(UnsupportedSchemaVersion { path: "c.toml", found: 2, supported: 1 })"},
      {errors::InvalidIdPattern{"(", cause("unclosed")},
       R"(InvalidIdPattern { pattern: "(", source: "unclosed" })"},
      {errors::InvalidScanPattern{"[", "unclosed"}, R"(InvalidScanPattern("[", "unclosed"))"},
      {errors::TestResults{"r.xml", "eof"}, R"(TestResults { path: "r.xml", message: "eof" })"},
      {errors::RequirementNotFound{RequirementId("R-1")},
       R"(RequirementNotFound(RequirementId("R-1")))"},
      {errors::Git{"no repo"}, R"(Git("no repo"))"},
      {errors::BaselineNotFound{"v1"}, R"(BaselineNotFound("v1"))"},
      {errors::InvalidBaselineName{"a b\t"}, R"(InvalidBaselineName("a b\t"))"},
      {errors::ChangedWhileWriting{{"a.toml", "b \"c\".toml"}},
       R"(ChangedWhileWriting(["a.toml", "b \"c\".toml"]))"},
      {errors::LinkOutside{"AGENTS.md", "/tmp/x", {}},
       R"(LinkOutside { link: "AGENTS.md", target: "/tmp/x", remedy: "" })"},
      {errors::Io{std::filesystem::path("\xFF"), cause("x")},
       R"(Io { path: "\xff", source: "x" })"},
  };
  for (const DebugCase& c : debug_cases) EXPECT_EQ(c.error.debug(), c.debug);
}

TEST(VellErrorTest, ResultCarriesValueOrError) {
  // A plain value converts to a successful result, while an error has to be wrapped in
  // `util::unexpected`, as below. `Result<void>` has no value to hold, so it tells only success
  // from failure.
  const Result<int> ok = 7;
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(*ok, 7);
  const Result<void> failed = util::unexpected(VellError(errors::Git{"x"}));
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().message(), "git error: x");
}

}  // namespace
}  // namespace vell::model
