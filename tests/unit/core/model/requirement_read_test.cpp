// Reading requirement files that are wrong: the first fault wins, with the codec's message, the
// key path down to it and the text its range covers.

#include <gtest/gtest.h>

#include <string>

#include "core/model/requirement_document.hpp"
#include "toml/error.hpp"

namespace vell::model {
namespace {

// These seven root keys and the verification table below are all a requirement needs to be read:
// `file("rationale = \"\"\n")` further down is accepted. The text ends in a newline, so more root
// keys can be appended directly. Used alone, it is the input for the fault "missing field
// `verification`".
constexpr const char* kRoot =
    "id = \"R-1\"\ntitle = \"t\"\ncategory = \"c\"\ntype = \"f\"\nstate = \"s\"\n"
    "priority = \"p\"\nstatement = \"s\"\n";
// The table stays open at the end of this text: a key appended without a new header belongs to
// `[verification]`. The row "activity of four" relies on that, and its `activities = ...` is
// expected at `verification.activities`.
constexpr const char* kVerification =
    "[verification]\nmethod = \"Test\"\nlevel = \"System\"\nphase = \"Dev\"\n";

// A whole file: the root keys, `root_extra`, the verification table, then `tables`.
std::string file(const std::string& root_extra, const std::string& tables = "") {
  // `root_extra` has to come before the verification header, because in TOML a bare key after a
  // header belongs to that table and no longer to the root. Text passed as `tables` therefore
  // starts with its own header, such as `\n[risk]\n`, unless it is meant for `[verification]`.
  return std::string(kRoot) + root_extra + "\n" + kVerification + tables;
}

// One faulty text and everything its single error must say. The rows below fill the members by
// position, so the order here must match theirs.
struct Failure {
  // Printed when a check fails, to tell the rows apart; it is not compared with anything.
  const char* what;
  std::string text;
  std::string message;
  // Holds key names only. An entry of an array adds no index, so the `7` in `trace = { parents =
  // ["A", 7] }` is expected at `trace.parents`. It is empty when the fault lies with the root
  // table itself, as for a missing or unknown root key.
  std::string key_path;  // joined with "."
  // Compared as written in the file, so a string keeps its quotes: `"x"` and not `x`. A bad value
  // is expected to cover the value, an unknown key the key, and a key missing from a table with a
  // header that header, such as `[[parameters]]`. A missing root key has an empty range.
  std::string at;        // the text the error's range covers
};

// Puts the dot before each key once `out` holds text, so there is none at the front: `{"trace",
// "parents"}` gives `trace.parents`, and an empty path gives an empty string.
std::string joined(const std::vector<std::string>& keys) {
  std::string out;
  for (const auto& key : keys) out += (out.empty() ? "" : ".") + key;
  return out;
}

// The messages are compared whole, so the order and the backticks count as much as the names. A
// new root key for requirements has to be added here at the same place as in the reader's message.
const std::string kRequirementKeys =
    "one of `id`, `title`, `category`, `type`, `state`, `priority`, `criticality`, `maturity`, "
    "`tbd`, `tbr`, `keywords`, `statement`, `rationale`, `assumptions`, `notes`, "
    "`content_hash`, `trace`, `verification`, `approval`, `parameters`, `validation`, `risk`, "
    "`allocation`, `custom`";
// Two rows use this list: an unknown key in `[approval]`, and a bare date given as `approval`,
// which fails as an unknown key too.
const std::string kApprovalKeys = "one of `baselined_at`, `baselined_by`, `approved_by`, `ecr_ids`";
const std::string kRiskKeys =
    "one of `hazards`, `mitigations`, `fmea_ref`, `safety_critical`, `security_sensitive`";

// Many rows hold more than one fault on purpose, to pin down which one is reported. Unknown keys
// and bad values win over missing keys, and keys are checked in bytewise order, not in file order.
// Missing keys are reported in the order of the key lists, so a text with only an `id` is told
// about `title` although others are absent too.
TEST(RequirementRead, ReportsTheFirstFault) {
  // With `zeta = 1` before `alpha = 2` the error names `alpha`, since it sorts first, and the
  // missing `id` goes unmentioned. With `approval = 1` and `bogus = 1` the bad value wins, because
  // `approval` sorts before `bogus`. In the positional rows the length is not always the number of
  // entries given: `risk = []` and `risk = [[], []]` both report 2, because the first two
  // positions may be left out and the third may not.
  const Failure failures[] = {
      {"only an id", "id = \"R\"\n", "missing field `title`", "", ""},
      {"no title, no statement",
       "id = \"R\"\ncategory = \"c\"\ntype = \"f\"\nstate = \"s\"\npriority = \"p\"\n\n" +
           std::string(kVerification),
       "missing field `title`", "", ""},
      {"no verification", kRoot, "missing field `verification`", "", ""},
      {"two unknown keys", "zeta = 1\nalpha = 2\n",
       "unknown field `alpha`, expected " + kRequirementKeys, "", "alpha"},
      {"bytewise first key fails first", file("approval = 1\nbogus = 1\n"),
       "invalid type: integer `1`, expected struct Approval", "approval", "1"},
      {"approval sorts before verification",
       std::string(kRoot) + "approval = \"x\"\nverification = 3\n",
       "invalid type: string \"x\", expected struct Approval", "approval", "\"x\""},
      {"trace as a number", file("trace = 5\n"),
       "invalid type: integer `5`, expected struct Traceability", "trace", "5"},
      {"trace key misspelt", file("trace = { parent = [] }\n"),
       "unknown field `parent`, expected one of `parents`, `derived_from`, `satisfies`, "
       "`refines`, `conflicts_with`, `depends_on`, `related`, `external`",
       "trace", "parent"},
      {"tbd as a string", file("tbd = \"yes\"\n"),
       "invalid type: string \"yes\", expected a boolean", "tbd", "\"yes\""},
      {"id as an integer", "id = 5\n", "invalid type: integer `5`, expected a string", "id", "5"},
      {"parent not a string", file("trace = { parents = [\"A\", 7] }\n"),
       "invalid type: integer `7`, expected a string", "trace.parents", "7"},
      {"custom as a string", file("custom = \"x\"\n"), "invalid type: string \"x\", expected a map",
       "custom", "\"x\""},
      {"custom as a date", file("custom = 2024-01-01\n"),
       "invalid type: local date `2024-01-01`, expected a map", "custom", "2024-01-01"},
      {"custom integer beyond i64", file("", "\n[custom]\nbig = 9223372036854775808\n"),
       "u64 value was too large", "custom.big", "9223372036854775808"},
      // Positional forms report the position of the first key they cannot reach.
      {"approval as []", file("approval = []\n"),
       "invalid length 1, expected struct Approval with 4 elements", "approval", "[]"},
      {"approval as one date", file("approval = [2024-01-01]\n"),
       "invalid length 1, expected struct Approval with 4 elements", "approval", "[2024-01-01]"},
      {"risk as two lists", file("risk = [[], []]\n"),
       "invalid length 2, expected struct Risk with 5 elements", "risk", "[[], []]"},
      {"risk as []", file("risk = []\n"), "invalid length 2, expected struct Risk with 5 elements",
       "risk", "[]"},
      {"validation as one string", file("validation = [\"m\"]\n"),
       "invalid length 1, expected struct ValidationSpec with 4 elements", "validation", "[\"m\"]"},
      {"validation as []", file("validation = []\n"),
       "invalid length 0, expected struct ValidationSpec with 4 elements", "validation", "[]"},
      {"parameter of four", file("parameters = [[\"n\", \"=\", 1, \"ms\"]]\n"),
       "invalid length 4, expected struct Parameter with 5 elements", "parameters",
       "[\"n\", \"=\", 1, \"ms\"]"},
      {"verification of three", std::string(kRoot) + "verification = [\"a\", \"b\", \"c\"]\n",
       "invalid length 3, expected struct Verification with 6 elements", "verification",
       "[\"a\", \"b\", \"c\"]"},
      {"activity of four", file("", "activities = [[\"VA-1\", \"n\", \"p\", \"e\"]]\n"),
       "invalid length 4, expected struct VerificationActivity with 7 elements",
       "verification.activities", "[\"VA-1\", \"n\", \"p\", \"e\"]"},
      {"external of one", file("trace = { external = [[\"issue\"]] }\n"),
       "invalid length 1, expected struct ExternalTrace with 2 elements", "trace.external",
       "[\"issue\"]"},
      // A date-time where a group is expected is offered as a table with one odd key.
      {"date as approval", file("approval = 2024-01-01\n"),
       "unknown field `$__toml_private_datetime`, expected " + kApprovalKeys, "approval",
       "2024-01-01"},
      {"date as risk", file("risk = 2024-01-01\n"),
       "unknown field `$__toml_private_datetime`, expected " + kRiskKeys, "risk", "2024-01-01"},
      {"date-time as external link", file("trace = { external = [1979-05-27T07:32:00Z] }\n"),
       "unknown field `$__toml_private_datetime`, expected `type` or `ref`", "trace.external",
       "1979-05-27T07:32:00Z"},
      {"risk beyond u64", file("risk = 18446744073709551616\n"),
       "invalid type: integer `18446744073709551616` as i128, expected struct Risk", "risk",
       "18446744073709551616"},
      {"risk flag as integer", file("", "\n[risk]\nsafety_critical = 1\n"),
       "invalid type: integer `1`, expected a boolean", "risk.safety_critical", "1"},
      {"unknown risk key", file("", "\n[risk]\nseverity = \"high\"\n"),
       "unknown field `severity`, expected " + kRiskKeys, "risk", "severity"},
      {"stakeholder as integer", file("", "\n[validation]\nstakeholder = 7\n"),
       "invalid type: integer `7`, expected a string", "validation.stakeholder", "7"},
      {"validation key in another case", file("", "\n[validation]\nMethod = \"x\"\n"),
       "unknown field `Method`, expected one of `method`, `stakeholder`, "
       "`acceptance_criteria`, `status`",
       "validation", "Method"},
      {"unknown approval key", file("", "\n[approval]\napprover = \"x\"\n"),
       "unknown field `approver`, expected " + kApprovalKeys, "approval", "approver"},
      {"baselined_at impossible", file("", "\n[approval]\nbaselined_at = \"2023-02-29\"\n"),
       "invalid date `2023-02-29`: input is out of range", "approval.baselined_at",
       "\"2023-02-29\""},
      {"baselined_at with a time", file("", "\n[approval]\nbaselined_at = 2024-01-01T10:00:00\n"),
       "expected a date, found `2024-01-01T10:00:00`", "approval.baselined_at",
       "2024-01-01T10:00:00"},
      {"unknown allocation key", file("", "\n[allocation]\nmodules = []\n"),
       "unknown field `modules`, expected one of `subsystems`, `components`, "
       "`software_modules`, `source_files`",
       "allocation", "modules"},
      {"allocation list as string", file("", "\n[allocation]\ncomponents = \"x\"\n"),
       "invalid type: string \"x\", expected a sequence", "allocation.components", "\"x\""},
      {"external link key misspelt", file("", "\n[[trace.external]]\nurl = \"x\"\n"),
       "unknown field `url`, expected `type` or `ref`", "trace.external", "url"},
      {"external link without type", file("", "\n[[trace.external]]\nref = \"x\"\n"),
       "missing field `type`", "trace.external", "[[trace.external]]"},
      {"external link without ref", file("", "\n[[trace.external]]\ntype = \"x\"\n"),
       "missing field `ref`", "trace.external", "[[trace.external]]"},
      {"parameter without name and value", file("", "\n[[parameters]]\noperator = \"=\"\n"),
       "missing field `name`", "parameters", "[[parameters]]"},
      {"parameter with an unknown key too",
       file("", "\n[[parameters]]\noperator = \"=\"\nunits = \"ms\"\n"),
       "unknown field `units`, expected one of `name`, `operator`, `value`, `unit`, `tolerance`",
       "parameters", "units"},
      {"tolerance as a string",
       file("", "\n[[parameters]]\nname = \"n\"\noperator = \"=\"\nvalue = 1\ntolerance = \"5\"\n"),
       "invalid type: string \"5\", expected f64", "parameters.tolerance", "\"5\""},
      {"parameter value beyond u64",
       file("", "\n[[parameters]]\nname = \"n\"\noperator = \"=\"\nvalue = 18446744073709551616\n"),
       "invalid type: integer `18446744073709551616` as i128, expected any valid TOML value",
       "parameters.value", "18446744073709551616"},
      {"parameter value float overflow",
       file("", "\n[[parameters]]\nname = \"n\"\noperator = \"=\"\nvalue = 1e400\n"),
       "floating-point number overflowed", "parameters.value", "1e400"},  // read, not parsed
      {"tolerance beyond u64",
       file("",
            "\n[[parameters]]\nname = \"n\"\noperator = \"=\"\nvalue = 1\n"
            "tolerance = -18446744073709551616\n"),
       "invalid type: integer `-18446744073709551616` as i128, expected f64",
       "parameters.tolerance", "-18446744073709551616"},
      {"executed_at as an integer",
       file("", "\n[[verification.activities]]\nid = \"a\"\nname = \"n\"\nexecuted_at = 5\n"),
       "data did not match any variant of untagged enum Raw", "verification.activities.executed_at",
       "5"},
      {"verification without level and phase",
       std::string(kRoot) + "\n[verification]\nmethod = \"m\"\n", "missing field `level`",
       "verification", "[verification]"},
      {"verification key in another case",
       std::string(kRoot) + "\n[verification]\nMethod = \"m\"\nphase = \"p\"\n",
       "unknown field `Method`, expected one of `method`, `level`, `phase`, `owner`, "
       "`success_criteria`, `activities`",
       "verification", "Method"},
      {"activity without id and name", file("", "\n[[verification.activities]]\nstatus = \"x\"\n"),
       "missing field `id`", "verification.activities", "[[verification.activities]]"},
      {"evidence entry not a string",
       file("", "\n[[verification.activities]]\nid = \"a\"\nname = \"n\"\nevidence = [1]\n"),
       "invalid type: integer `1`, expected a string", "verification.activities.evidence", "1"},
  };
  // The rows run in one test without a trace scope, so each check streams `f.what` to name its
  // row.
  for (const Failure& f : failures) {
    auto read = read_requirement(f.text);
    // `error()` may only be used once the read is known to have failed, so this has to stop the
    // test. The rows after it are then not run, while a failed EXPECT below lets the loop go on.
    ASSERT_FALSE(read.has_value()) << f.what;
    const toml::Error& error = read.error();
    EXPECT_EQ(error.message, f.message) << f.what;
    EXPECT_EQ(joined(error.key_path), f.key_path) << f.what;
    // Guards the two dereferences of `span` in the next check.
    ASSERT_TRUE(error.span.has_value()) << f.what;
    // The range is a byte offset and a length into the text that was read. For `id = 5\n` the
    // value begins at 5 and has size 1, which cuts out `5`. A row with an empty `at` shows only
    // that the range is empty, not where it lies; the next test checks the place for a missing
    // `id`.
    EXPECT_EQ(f.text.substr(error.span->begin, error.span->size()), f.at) << f.what;
  }
}

// A text without any key still gets a usable position, so a caller can print a line and column for
// it. A leading comment does not move that position.
TEST(RequirementRead, MissingIdOfAnEmptyTextIsAtTheStart) {
  for (const char* text : {"", "# only a comment\n"}) {
    auto read = read_requirement(text);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().message, "missing field `id`");
    ASSERT_TRUE(read.error().span.has_value());
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(*read.error().span, (toml::Span{0, 0}));
    EXPECT_EQ(toml::locate(text, read.error().span->begin), (toml::Position{1, 1}));
  }
}

// The text must parse as TOML before its keys are looked at. Only parts of the messages are
// checked, so the parser's wording may change around them.
TEST(RequirementRead, SyntaxErrorsComeBeforeMissingKeys) {
  auto bad = read_requirement("title = \n");
  ASSERT_FALSE(bad.has_value());
  // The text lacks `id` as well, so a reader that went on after the broken line would answer with
  // a missing field here.
  EXPECT_EQ(bad.error().message.find("missing field"), std::string::npos) << bad.error().message;

  // The rest of the file is complete, which leaves the repeated `fmea_ref` as the only fault.
  auto twice = read_requirement(file("", "\n[risk]\nfmea_ref = \"a\"\nfmea_ref = \"b\"\n"));
  ASSERT_FALSE(twice.has_value());
  EXPECT_NE(twice.error().message.find("duplicate key"), std::string::npos)
      << twice.error().message;
}

TEST(RequirementRead, TheKeyOrderOfTheFileDoesNotMatter) {
  // The empty `rationale` is deliberate: it must be read as a present, empty string and not as an
  // absent value, which the comparison with `std::optional<std::string>("")` tells apart.
  auto forward = read_requirement(file("rationale = \"\"\n"));
  auto backward =
      read_requirement("[verification]\nphase = \"Dev\"\nlevel = \"System\"\nmethod = \"Test\"\n");
  ASSERT_TRUE(forward.has_value()) << forward.error().render();
  EXPECT_EQ(forward->rationale, std::optional<std::string>(""));
  EXPECT_FALSE(backward.has_value());  // no root keys at all

  // Holds the same root keys and values as `forward`, last to first. The verification table still
  // has to follow them, because root keys written after its header would become part of it.
  const std::string reversed =
      "rationale = \"\"\nstatement = \"s\"\npriority = \"p\"\nstate = \"s\"\ntype = \"f\"\n"
      "category = \"c\"\ntitle = \"t\"\nid = \"R-1\"\n\n" +
      std::string(kVerification);
  auto again = read_requirement(reversed);
  ASSERT_TRUE(again.has_value()) << again.error().render();
  // Compares the whole records, so a value that depended on the position of its key would show up
  // here.
  EXPECT_EQ(*again, *forward);
}

}  // namespace
}  // namespace vell::model
