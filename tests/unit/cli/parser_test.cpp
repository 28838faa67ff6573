// The grammar as the command table declares it, driven through the parser.

#include "cli/args/parser.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/command_table.hpp"

namespace vell::cli {
namespace {

using args::OutcomeKind;

// Takes the arguments without the program name, which is passed apart as `vell`. The table is
// built on the first call and kept static because the levels of the result refer to it through
// `spec`, which the leaf command test follows after this function has returned.
util::Expected<args::Parsed, args::ParseOutcome> parse(std::vector<std::string> argv) {
  static const args::CommandSpec table = build_command_table();
  return args::parse(table, "vell", argv);
}

// The matched values of `id` at the leaf command.
std::vector<std::string> leaf_values(const args::Parsed& parsed, std::string_view id) {
  // The last level is the deepest command, such as `install` for `skills install`; the first level
  // is the program itself and holds the global options.
  return parsed.levels.back().matches.values(id);
}

// `id` is the name the command table gives the argument, which can differ from the option as
// typed: `--parent` is read back as `parents`.
struct ValuesCase {
  std::vector<std::string> argv;
  std::string id;
  std::vector<std::string> expected;
};

class LeafValues : public ::testing::TestWithParam<ValuesCase> {};

TEST_P(LeafValues, HoldsTheValuesInCommandLineOrder) {
  auto parsed = parse(GetParam().argv);
  ASSERT_TRUE(parsed) << parsed.error().text;
  EXPECT_EQ(leaf_values(*parsed, GetParam().id), GetParam().expected);
}

// A command line that `add` accepts as it stands. Leaving out `--category` is one of the error
// cases further down.
const std::vector<std::string> kAddBase = {
    "add", "--category", "SYS", "--type", "functional", "--title", "T", "--statement", "S"};

std::vector<std::string> add_with(std::vector<std::string> extra) {
  std::vector<std::string> argv = kAddBase;
  argv.insert(argv.end(), extra.begin(), extra.end());
  return argv;
}

// Splitting at commas depends on the argument: `--parent A,B --parent C` gives three values, while
// `--activity a,b --activity c` gives two and `--results a,b.xml` one. `--results` also takes
// several values in a row. Repeated values are kept, as `planned` twice under `--allow`. In `-if
// id` the flag `-i` is followed by `-f` and its value, and after `--` the word `--json` is a plain
// pattern. `graph` and `skills install` show defaults; a given `--for claude` replaces the default
// pair instead of adding to it.
INSTANTIATE_TEST_SUITE_P(
    Grammar, LeafValues,
    ::testing::Values(
        ValuesCase{add_with({"--parent", "A,B", "--parent", "C"}), "parents", {"A", "B", "C"}},
        ValuesCase{add_with({"--parent", "A,B"}), "satisfies", {}},
        ValuesCase{add_with({"--activity", "a,b", "--activity", "c"}), "activities", {"a,b", "c"}},
        ValuesCase{
            {"add", "--category=SYS", "--type=f", "--title=", "--statement=S"}, "title", {""}},
        ValuesCase{
            {"add-need", "--title", "T", "--statement", "S", "--stakeholders", "STK-1,STK-2"},
            "stakeholders",
            {"STK-1", "STK-2"}},
        ValuesCase{{"coverage", "--strict", "--allow", "in-progress", "--allow", "planned"},
                   "allow",
                   {"in-progress", "planned"}},
        ValuesCase{{"coverage", "--strict", "--allow", "planned", "--allow", "planned", "--allow",
                    "in-progress"},
                   "allow",
                   {"planned", "planned", "in-progress"}},
        ValuesCase{{"verify", "--results", "a.xml", "b.xml"}, "results", {"a.xml", "b.xml"}},
        ValuesCase{
            {"verify", "--results", "a.xml", "--results", "b.xml"}, "results", {"a.xml", "b.xml"}},
        ValuesCase{{"verify", "--results", "a,b.xml"}, "results", {"a,b.xml"}},
        ValuesCase{{"search", "-i", "-f", "id,title", "pat"}, "field", {"id", "title"}},
        ValuesCase{{"search", "-if", "id", "pat"}, "field", {"id"}},
        ValuesCase{{"search", "lint"}, "pattern", {"lint"}},
        ValuesCase{{"search", "--", "--json"}, "pattern", {"--json"}},
        ValuesCase{{"graph"}, "format", {"dot"}},
        ValuesCase{{"skills", "install"}, "targets", {"universal", "claude"}},
        ValuesCase{{"skills", "install", "--for", "claude"}, "targets", {"claude"}},
        ValuesCase{{"skills", "install", "--for", "claude", "--for", "universal"},
                   "targets",
                   {"claude", "universal"}},
        ValuesCase{
            {"skills", "install", "--instructions", "A.md,B.md"}, "instructions", {"A.md,B.md"}},
        ValuesCase{{"diff", "v1", "v2"}, "to", {"v2"}},
        ValuesCase{{"add-activity", "SYS-001", "--name", "n"}, "requirement", {"SYS-001"}},
        ValuesCase{{"schema"}, "kind", {}}));

// Wherever the options stand, they are recorded at the first level, not at `lint`. The count of 1
// shows that `--json` after the command is not recorded twice.
TEST(Grammar, GlobalOptionsAreAcceptedBeforeAndAfterTheCommand) {
  for (const auto& argv :
       std::vector<std::vector<std::string>>{{"--repo-root", "/x", "--json", "lint"},
                                             {"lint", "--repo-root", "/x", "--json"},
                                             {"lint", "--repo-root=/x", "--json"}}) {
    auto parsed = parse(argv);
    ASSERT_TRUE(parsed) << parsed.error().text;
    const args::Matches& root = parsed->levels.front().matches;
    EXPECT_EQ(root.values("repo_root"), std::vector<std::string>{"/x"});
    EXPECT_EQ(root.occurrences("json"), 1u);
  }
}

// The three levels are the program, `skills` and `list`. A global option given at the innermost
// one still lands at the first.
TEST(Grammar, GlobalOptionsAreAcceptedAfterASkillsSubcommand) {
  auto parsed = parse({"skills", "list", "--json"});
  ASSERT_TRUE(parsed) << parsed.error().text;
  EXPECT_EQ(parsed->levels.size(), 3u);
  EXPECT_EQ(parsed->levels.front().matches.occurrences("json"), 1u);
}

// A default is read through values() just like a given value, so a reader of `repo_root` needs no
// fallback of its own.
TEST(Grammar, RepoRootDefaultsToDot) {
  auto parsed = parse({"lint"});
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->levels.front().matches.values("repo_root"), std::vector<std::string>{"."});
}

TEST(Grammar, OptionalListIsAbsentUnlessGiven) {
  auto parsed = parse({"search", "pat"});
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->levels.back().matches.occurrences("field"), 0u);
}

TEST(Grammar, ShortAndLongFormsSetTheSameField) {
  for (const char* form : {"-s", "--short"}) {
    auto parsed = parse({"coverage", form});
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->levels.back().matches.occurrences("short"), 1u);
  }
}

// A way for the parse to end without matches. Help and version requests belong here too, because
// they come back on the error side of the result with their own kind.
struct OutcomeCase {
  std::vector<std::string> argv;
  OutcomeKind kind;
  // Texts the outcome must contain.
  std::vector<std::string> mentions;
};

class Outcomes : public ::testing::TestWithParam<OutcomeCase> {};

// The texts are looked for as substrings, so the wording around them may change without breaking a
// case, but the quoted parts may not.
TEST_P(Outcomes, EndTheParseWithTheExpectedOutcome) {
  auto parsed = parse(GetParam().argv);
  ASSERT_FALSE(parsed);
  EXPECT_EQ(parsed.error().kind, GetParam().kind) << parsed.error().text;
  for (const std::string& mention : GetParam().mentions) {
    EXPECT_NE(parsed.error().text.find(mention), std::string::npos)
        << "missing '" << mention << "' in:\n"
        << parsed.error().text;
  }
}

// With no arguments the usage text is the error; with just `--json` the message asks for a
// command. Value sets are matched by exact case, so `CSV` fails, and `--allow planned,in-progress`
// fails because it is taken as one value. `--str` is not accepted as a short form of `--strict`,
// `--check` is not swallowed as the value of `--results`, and `--version` is refused after a
// command. For two options that exclude each other, the message names the one given first on the
// command line first.
INSTANTIATE_TEST_SUITE_P(
    Grammar, Outcomes,
    ::testing::Values(
        OutcomeCase{{}, OutcomeKind::kError, {"Usage: vell", "Exit codes:"}},
        OutcomeCase{{"--json"}, OutcomeKind::kError, {"a command is required"}},
        OutcomeCase{{"skills"}, OutcomeKind::kError, {"Usage: vell skills", "install"}},
        OutcomeCase{{"--help"}, OutcomeKind::kHelp, {"Exit codes:"}},
        OutcomeCase{{"-h"}, OutcomeKind::kHelp, {"Commands:"}},
        OutcomeCase{{"--version"}, OutcomeKind::kVersion, {"vell 1.2.0\n"}},
        OutcomeCase{{"-V"}, OutcomeKind::kVersion, {"vell 1.2.0\n"}},
        OutcomeCase{{"help", "add"}, OutcomeKind::kHelp, {"Usage: vell add"}},
        OutcomeCase{{"help", "skills", "install"}, OutcomeKind::kHelp, {"--instructions"}},
        OutcomeCase{{"help", "nope"}, OutcomeKind::kError, {"nope"}},
        OutcomeCase{
            {"skills", "install", "--help"}, OutcomeKind::kHelp, {"By default the skills go into"}},
        OutcomeCase{{"lint", "--version"}, OutcomeKind::kError, {"'--version'"}},
        OutcomeCase{{"lint", "--bogus", "--json"}, OutcomeKind::kError, {"'--bogus'"}},
        OutcomeCase{{"frobnicate"}, OutcomeKind::kError, {"'frobnicate'"}},
        OutcomeCase{{"coverage", "--strict", "--allow", "done"},
                    OutcomeKind::kError,
                    {"'done'", "planned", "in-progress"}},
        OutcomeCase{{"coverage", "--strict", "--allow", "planned,in-progress"},
                    OutcomeKind::kError,
                    {"planned, in-progress"}},
        OutcomeCase{{"coverage", "--allow", "planned"}, OutcomeKind::kError, {"--strict"}},
        OutcomeCase{{"verify", "--check"}, OutcomeKind::kError, {"--results"}},
        OutcomeCase{{"verify", "--results"}, OutcomeKind::kError, {"--results"}},
        OutcomeCase{{"verify", "--results", "--check"}, OutcomeKind::kError, {"--results"}},
        OutcomeCase{{"verify", "--results", "a", "--check", "--dry-run"},
                    OutcomeKind::kError,
                    {"'--check' cannot be used with '--dry-run'"}},
        OutcomeCase{{"verify", "--results", "a", "--dry-run", "--check"},
                    OutcomeKind::kError,
                    {"'--dry-run' cannot be used with '--check'"}},
        OutcomeCase{{"graph", "--format", "png"}, OutcomeKind::kError, {"dot"}},
        OutcomeCase{{"export"}, OutcomeKind::kError, {"--format"}},
        OutcomeCase{{"export", "--format", "CSV"}, OutcomeKind::kError, {"csv, json, markdown"}},
        OutcomeCase{
            {"skills", "install", "--for", "codex"}, OutcomeKind::kError, {"universal, claude"}},
        OutcomeCase{{"add", "--type", "t", "--title", "T", "--statement", "S"},
                    OutcomeKind::kError,
                    {"--category"}},
        OutcomeCase{{"add-activity", "--name", "n"}, OutcomeKind::kError, {"<REQUIREMENT>"}},
        OutcomeCase{{"diff", "v1"}, OutcomeKind::kError, {"<TO>"}},
        OutcomeCase{{"trace", "A", "B"}, OutcomeKind::kError, {"'B'"}},
        OutcomeCase{{"lint", "--json=yes"}, OutcomeKind::kError, {"--json"}},
        OutcomeCase{{"add-stakeholder", "--name", "a", "--name", "b"},
                    OutcomeKind::kError,
                    {"cannot be used multiple times"}},
        OutcomeCase{{"open", "--id", "x"}, OutcomeKind::kError, {"'--id'"}},
        OutcomeCase{{"coverage", "--str"}, OutcomeKind::kError, {"'--str'"}},
        OutcomeCase{{"context", "--repo-root"}, OutcomeKind::kError, {"--repo-root"}}));

// Bytes that are not UTF-8 get the same kind of answer as any wrong member: the list of accepted
// values.
TEST(Grammar, ValueSetsRejectInvalidUtf8ByListingTheMembers) {
  auto parsed = parse({"export", "--format", "\xff"});
  ASSERT_FALSE(parsed);
  EXPECT_NE(parsed.error().text.find("csv, json, markdown"), std::string::npos);
}

// File names on POSIX systems are bytes, not text, so the value must reach the command unchanged.
// Compare the next test, where a value that is not a path is refused for the same byte.
TEST(Grammar, PathsKeepBytesThatAreNotUtf8) {
  auto parsed = parse({"report", "--output", "out\xff.md"});
  ASSERT_TRUE(parsed) << parsed.error().text;
  EXPECT_EQ(leaf_values(*parsed, "output"), std::vector<std::string>{"out\xff.md"});
}

TEST(Grammar, TextValuesMustBeUtf8) {
  auto parsed = parse({"trace", "SYS\xff"});
  ASSERT_FALSE(parsed);
  EXPECT_EQ(parsed.error().kind, OutcomeKind::kError);
}

// Adding, removing or moving a command in the table means changing this list as well. `help` is
// not in it, although the parser accepts `help add`.
TEST(Grammar, EveryCommandIsListedOnceInDeclarationOrder) {
  const std::vector<std::string> expected = {
      "init",   "add",    "add-activity", "add-stakeholder", "add-need", "lint",   "context",
      "impact", "trace",  "coverage",     "graph",           "baseline", "export", "diff",
      "scan",   "verify", "review",       "search",          "open",     "log",    "install-hook",
      "rehash", "report", "schema",       "explain",         "skills"};
  args::CommandSpec table = build_command_table();
  std::vector<std::string> names;
  for (const auto& command : table.subcommands) names.emplace_back(command.name);
  EXPECT_EQ(names, expected);
}

// Goes one step beyond parsing: `prepare` reads the matches by id and builds a runner, so an id
// that the table and the extraction spell differently can show up here. The runner is built but
// not called, so `init` or `install-hook` does not do its work. `skills` is covered through its
// subcommands, as it is an error on its own.
TEST(Grammar, EveryLeafCommandExtractsItsRecordFromAValidCommandLine) {
  const std::vector<std::vector<std::string>> lines = {
      {"init", "--agents", "--dry-run"},
      kAddBase,
      {"add-activity", "R", "--name", "n"},
      {"add-stakeholder", "--name", "n"},
      {"add-need", "--title", "t", "--statement", "s"},
      {"lint"},
      {"context", "X"},
      {"impact", "HEAD~1"},
      {"trace", "X"},
      {"coverage", "--strict", "--allow", "planned", "-s"},
      {"graph"},
      {"baseline", "1.0.0"},
      {"export", "--format", "json", "--output", "x.json"},
      {"diff", "a", "b"},
      {"scan"},
      {"verify", "--results", "r.xml", "--check"},
      {"review", "X", "--note", "n"},
      {"search", "p"},
      {"open", "X"},
      {"log", "X"},
      {"install-hook"},
      {"rehash", "--all"},
      {"report", "-o", "r.md"},
      {"schema", "config"},
      {"explain"},
      {"skills", "list"},
      {"skills", "install", "--dir", "d", "--copy"},
  };
  for (const auto& argv : lines) {
    auto parsed = parse(argv);
    ASSERT_TRUE(parsed) << argv.front() << ": " << parsed.error().text;
    const args::Level& leaf = parsed->levels.back();
    // Stops the test if the command has no prepare function, since the next statement calls it.
    ASSERT_TRUE(leaf.spec->prepare) << argv.front();
    auto runner = leaf.spec->prepare(leaf.matches);
    EXPECT_TRUE(runner) << argv.front() << ": " << runner.error();
  }
}

// The directory part is dropped and a different file name such as `vl` is kept. An empty argument
// list, which has no element zero to read, falls back to `vell`.
TEST(ProgramName, UsesTheFileNamePartOfArgvZero) {
  EXPECT_EQ(args::program_name(std::vector<std::string>{"/usr/local/bin/vell", "lint"}), "vell");
  EXPECT_EQ(args::program_name(std::vector<std::string>{"vl"}), "vl");
  EXPECT_EQ(args::program_name(std::vector<std::string>{}), "vell");
}

}  // namespace
}  // namespace vell::cli
