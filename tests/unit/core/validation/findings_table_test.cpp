// Every code that validation raises, each from a small repository on disk: exact code,
// severity, location with line and column, subject, field and message, in the order raised.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "validation_fixture.hpp"

namespace vell::validation {
namespace {

using testing::config_text;
using testing::Repo;
using testing::Req;

// One repository and the findings it must raise. Rows are written with designated initializers,
// which must follow the order of declaration, so moving a field here breaks the rows below. A
// field left out is empty and adds nothing to the repository.
struct Row {
  // Becomes the last part of the test name, so it has to be unique and made of letters, digits and
  // underscores.
  std::string name;
  std::string validation = {};  // body of [validation]
  // Config text that brings its own table header, such as [repository].
  std::string extra_config = {};
  // A Req without an id is REQ-1, as the expected lines show. Its `values` replace single keys,
  // `top` adds top-level keys and `tail` adds tables at the end.
  std::vector<Req> requirements = {};
  // These can hold what the loader refuses, such as a title that is a number, or a file whose name
  // does not match its ID.
  std::vector<std::pair<std::string, std::string>> files = {};  // relative path, text
  // Folders that must exist without a file in them. In the row EvidenceThatDoesNotExist the folder
  // docs satisfies an evidence entry. In RequiredDirectoriesAndFiles it does not satisfy
  // required_files, just as the file README.md does not satisfy required_dirs.
  std::vector<std::string> dirs = {};
  // The complete list in order; an empty one demands that nothing is raised. The repository folder
  // appears as `<root>` and a computed hash as `<hash:ID>`, so the texts depend on neither. A
  // stored hash is shown with at most eight characters after its `v1:`, so v1:0123456789abcdef
  // becomes v1:01234567, while v1:feed appears whole.
  std::vector<std::string> expected = {};
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name for a parameter
// instead of its bytes.
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

// "<root>/.vell/requirements/ID.toml:L:C", or without ":L:C" when line is 0.
std::string req_at(std::string_view id, int line, int column) {
  // The ID here names the file, which can differ from the subject of the finding: when REQ-2.toml
  // holds the ID REQ-3, the place is built from REQ-2 and the subject is REQ-3.
  std::string text = "<root>/.vell/requirements/" + std::string(id) + ".toml";
  if (line > 0) text += ":" + std::to_string(line) + ":" + std::to_string(column);
  return text;
}

// Code and severity arrive as one text, and rows pass "-" for a finding without subject or field.
// For an unknown category the result is "VL002 error | <root>/.vell/requirements/REQ-1.toml:3:1 |
// REQ-1 | category | unknown category `XX`".
std::string line(std::string_view code_severity, const std::string& where, std::string_view subject,
                 std::string_view field, std::string_view message) {
  // Findings are compared as text, so the separator and the order of the parts must agree with
  // what Repo::findings() returns.
  return std::string(code_severity) + " | " + where + " | " + std::string(subject) + " | " +
         std::string(field) + " | " + std::string(message);
}

// The stakeholders argument is the inside of a TOML array with its quotes, so an empty text gives
// an empty list. Whatever is passed as `more` must be whole lines of top-level keys.
std::string need_file(std::string_view id, std::string_view stakeholders,
                      std::string_view more = "") {
  return "id = \"" + std::string(id) + "\"\ntitle = \"Need\"\nstate = \"Draft\"\nstakeholders = [" +
         std::string(stakeholders) + "]\nstatement = \"Users need it.\"\n" + std::string(more);
}

// Rows store this as STK-1.toml, so name and ID agree and references to STK-1 resolve.
constexpr std::string_view kStakeholder = "id = \"STK-1\"\nname = \"Operator\"\n";

std::string trace(std::string_view body) { return "\n[trace]\n" + std::string(body); }

// Joining two results gives one requirement two activities. In the row
// ActivityDefinedTwiceNamesThePreviousOwner, REQ-1, REQ-2 and REQ-3 define VA-1, the last one
// twice. The owner moves on with each definition: REQ-2 is told of REQ-1, then REQ-3 of REQ-2 and
// finally of itself.
std::string activity(std::string_view id, std::string_view more = "") {
  return "\n[[verification.activities]]\nid = \"" + std::string(id) + "\"\nname = \"Run\"\n" +
         std::string(more);
}

// State and level are compared as written, so `Draft ` and ` System` are refused, while a method
// is trimmed first: `  Test ` passes and `  Probe ` is reported as `Probe`. A blank method passes
// unless require_verification_method is set. Keywords ignore case, and forbidden ones match whole
// words: `fast` is found in `Fast start` but not in `faster`, and `quick quick` gives one finding.
// The keyword `a[b` is accepted and raises nothing here. A statement without a final full stop
// does not count as a sentence, even with `shall`.
std::vector<Row> rows() {
  const std::string cycle_message_23 = "traceability cycle: REQ-2 \u2194 REQ-3";
  // Steps run in a fixed order, shown by the last row: loading, requirements, needs, orphans,
  // cycles, directories, files. A repeated unknown reference is reported each time, so REQ-9
  // listed twice in parents gives two findings. Orphans are requirements whose parents lead to no
  // root category. REQ-4 and REQ-5 name each other and reach none. REQ-7 reaches REQ-8 through
  // REQ-6, whose first parent is REQ-7 again, so a search that stored the failure met inside that
  // loop would report REQ-7 by mistake.
  return {
      {.name = "CleanRequirementRaisesNothing",
       .requirements = {{.top = "criticality = \"Low\"\n"}},
       .expected = {}},
      {.name = "IdOutsideThePattern",
       .requirements = {{.id = "BAD-1"}},
       .expected = {line("VL001 error", req_at("BAD-1", 1, 1), "BAD-1", "id",
                         "ID `BAD-1` does not match the ID pattern `^REQ-\\d+$`")}},
      {.name = "UnknownCategory",
       .requirements = {{.values = {{"category", "\"XX\""}}}},
       .expected = {line("VL002 error", req_at("REQ-1", 3, 1), "REQ-1", "category",
                         "unknown category `XX`")}},
      {.name = "TypeComparedExactly",
       .requirements = {{.values = {{"type", "\"functional\""}}}},
       .expected = {line("VL003 error", req_at("REQ-1", 4, 1), "REQ-1", "type",
                         "unknown requirement type `functional`")}},
      {.name = "StateComparedUntrimmed",
       .requirements = {{.values = {{"state", "\"Draft \""}}}},
       .expected = {line("VL004 error", req_at("REQ-1", 5, 1), "REQ-1", "state",
                         "invalid lifecycle state `Draft `")}},
      {.name = "UnknownPriority",
       .requirements = {{.values = {{"priority", "\"High\""}}}},
       .expected = {line("VL005 error", req_at("REQ-1", 6, 1), "REQ-1", "priority",
                         "invalid priority `High`")}},
      {.name = "UnknownCriticality",
       .requirements = {{.top = "criticality = \"High\"\n"}},
       .expected = {line("VL006 error", req_at("REQ-1", 8, 1), "REQ-1", "criticality",
                         "invalid criticality `High`")}},
      {.name = "BlankOrMissingRationale",
       .validation = "require_rationale = true\n",
       .requirements = {{.top = "rationale = \" \\t\"\n"},
                        {.id = "REQ-2"},
                        {.id = "REQ-3", .top = "rationale = \"Because.\"\n"}},
       // A missing key has no line to point at.
       .expected = {line("VL007 error", req_at("REQ-1", 8, 1), "REQ-1", "rationale",
                         "rationale is required but missing"),
                    line("VL007 error", req_at("REQ-2", 0, 0), "REQ-2", "rationale",
                         "rationale is required but missing")}},
      {.name = "MethodTrimmedBeforeLookup",
       .requirements = {{.values = {{"verification.method", "\"  Probe \""}}},
                        {.id = "REQ-2", .values = {{"verification.method", "\"  Test \""}}}},
       .expected = {line("VL009 error", req_at("REQ-1", 10, 1), "REQ-1", "verification.method",
                         "invalid verification method `Probe`")}},
      {.name = "BlankMethodUnderPolicy",
       .validation = "require_verification_method = true\n",
       .requirements = {{.values = {{"verification.method", "\"   \""}}}},
       .expected = {line("VL008 error", req_at("REQ-1", 10, 1), "REQ-1", "verification.method",
                         "verification.method is required but missing")}},
      {.name = "BlankMethodWithoutPolicy",
       .requirements = {{.values = {{"verification.method", "\"   \""}}}},
       .expected = {}},
      {.name = "LevelComparedUntrimmed",
       .requirements = {{.values = {{"verification.level", "\" System\""}}}},
       .expected = {line("VL024 error", req_at("REQ-1", 11, 1), "REQ-1", "verification.level",
                         "invalid verification level ` System`")}},
      {.name = "UnknownPhase",
       .requirements = {{.values = {{"verification.phase", "\"Later\""}}}},
       .expected = {line("VL025 error", req_at("REQ-1", 12, 1), "REQ-1", "verification.phase",
                         "invalid verification phase `Later`")}},
      {.name = "StatementWithoutSentenceEnd",
       .validation = "shall_keywords = [\"shall\"]\n",
       .requirements = {{.values = {{"statement", "\"The system shall start\""}}},
                        {.id = "REQ-2", .values = {{"statement", "\"THE SYSTEM SHALL STOP.\""}}}},
       .expected = {line("VL010 error", req_at("REQ-1", 7, 1), "REQ-1", "statement",
                         "statement must contain exactly one normative sentence with a shall "
                         "keyword")}},
      {.name = "ForbiddenKeywordsOncePerKeyword",
       .validation = "forbidden_keywords = [\"fast\", \"a[b\", \"quick\"]\n",
       .requirements = {{.values = {{"statement", "\"Fast start, quick quick, faster.\""}}},
                        {.id = "REQ-2", .values = {{"statement", "\"A faster start.\""}}}},
       .expected = {line("VL011 error", req_at("REQ-1", 7, 1), "REQ-1", "statement",
                         "statement uses forbidden keyword `fast`"),
                    line("VL011 error", req_at("REQ-1", 7, 1), "REQ-1", "statement",
                         "statement uses forbidden keyword `quick`")}},
      {.name = "ParentRequiredForCategory",
       .validation = "require_parent_for_categories = [\"SUB\"]\n",
       .requirements = {{.values = {{"category", "\"SUB\""}}, .tail = trace("parents = []\n")},
                        // Only the table exists: the finding points at its header key.
                        {.id = "REQ-2",
                         .values = {{"category", "\"SUB\""}},
                         .tail = trace("related = [\"REQ-1\"]\n")},
                        {.id = "REQ-3"}},
       .expected = {line("VL012 error", req_at("REQ-1", 15, 1), "REQ-1", "trace.parents",
                         "category `SUB` requires at least one parent"),
                    line("VL012 error", req_at("REQ-2", 14, 2), "REQ-2", "trace.parents",
                         "category `SUB` requires at least one parent")}},
      {.name = "TbdAndTbrAgainstPolicy",
       .requirements = {{.top = "tbd = true\ntbr = true\n"}},
       .expected = {line("VL013 error", req_at("REQ-1", 8, 1), "REQ-1", "tbd",
                         "TBD is not allowed by project policy"),
                    line("VL014 error", req_at("REQ-1", 9, 1), "REQ-1", "tbr",
                         "TBR is not allowed by project policy")}},
      {.name = "TbdAndTbrAllowed",
       .validation = "allow_tbd = true\nallow_tbr = true\n",
       .requirements = {{.top = "tbd = true\ntbr = true\n"}},
       .expected = {}},
      {.name = "StaleRequirementHash",
       .requirements = {{.top = "content_hash = \"v1:0123456789abcdef\"\n"}},
       .expected = {line("VL021 warning", req_at("REQ-1", 8, 1), "REQ-1", "content_hash",
                         "content hash is stale (stored v1:01234567, computed <hash:REQ-1>) "
                         "\u2014 run `vell rehash`")}},
      {.name = "UnknownTraceReferencesInFieldOrder",
       .requirements = {{.tail = trace(
                             "parents = [\"REQ-9\", \"REQ-1\", \"REQ-3\", \"REQ-9\"]\n"
                             "derived_from = [\"REQ-8\"]\nrefines = [\"REQ-7\"]\n"
                             "conflicts_with = [\"REQ-6\"]\ndepends_on = [\"REQ-5\", \"REQ-2\"]\n"
                             "related = [\"REQ-4\"]\n")},
                        {.id = "REQ-2"}},
       // REQ-3's file holds valid TOML that is no requirement: its load finding stands for it.
       .files = {{".vell/requirements/REQ-3.toml", "id = \"REQ-3\"\ntitle = 5\n"}},
       .expected = {line("VL100 error", req_at("REQ-3", 2, 9), "-", "-",
                         "invalid type: integer `5`, expected a string"),
                    line("VL015 error", req_at("REQ-1", 15, 1), "REQ-1", "trace.parents",
                         "unknown parents reference `REQ-9`"),
                    line("VL015 error", req_at("REQ-1", 15, 1), "REQ-1", "trace.parents",
                         "unknown parents reference `REQ-9`"),
                    line("VL026 error", req_at("REQ-1", 16, 1), "REQ-1", "trace.derived_from",
                         "unknown derived_from reference `REQ-8`"),
                    line("VL026 error", req_at("REQ-1", 17, 1), "REQ-1", "trace.refines",
                         "unknown refines reference `REQ-7`"),
                    line("VL026 error", req_at("REQ-1", 18, 1), "REQ-1", "trace.conflicts_with",
                         "unknown conflicts_with reference `REQ-6`"),
                    line("VL016 error", req_at("REQ-1", 19, 1), "REQ-1", "trace.depends_on",
                         "unknown depends_on reference `REQ-5`"),
                    line("VL026 error", req_at("REQ-1", 20, 1), "REQ-1", "trace.related",
                         "unknown related reference `REQ-4`")}},
      {.name = "UnknownSatisfiedNeed",
       .requirements = {{.tail = trace("satisfies = [\"NEED-1\", \"NEED-9\"]\n")}},
       .files = {{".vell/needs/NEED-1.toml", need_file("NEED-1", "")}},
       .expected = {line("VL022 error", req_at("REQ-1", 15, 1), "REQ-1", "trace.satisfies",
                         "satisfies references unknown need `NEED-9`")}},
      {.name = "UnknownValidationStakeholder",
       .requirements = {{.tail = "\n[validation]\nstakeholder = \"STK-9\"\n"},
                        {.id = "REQ-2", .tail = "\n[validation]\nstakeholder = \"STK-1\"\n"}},
       .files = {{".vell/stakeholders/STK-1.toml", std::string(kStakeholder)}},
       .expected = {line("VL023 error", req_at("REQ-1", 15, 1), "REQ-1", "validation.stakeholder",
                         "validation.stakeholder `STK-9` is not a known stakeholder")}},
      {.name = "NeedRules",
       .files = {{".vell/stakeholders/STK-1.toml", std::string(kStakeholder)},
                 {".vell/needs/NEED-1.toml", need_file("NEED-1", "\"STK-9\", \"STK-1\", \"STK-8\"",
                                                       "content_hash = \"v1:feed\"\n")}},
       .expected = {line("VL023 error", "<root>/.vell/needs/NEED-1.toml:4:1", "NEED-1",
                         "stakeholders", "need references unknown stakeholder `STK-9`"),
                    line("VL023 error", "<root>/.vell/needs/NEED-1.toml:4:1", "NEED-1",
                         "stakeholders", "need references unknown stakeholder `STK-8`"),
                    line("VL021 warning", "<root>/.vell/needs/NEED-1.toml:6:1", "NEED-1",
                         "content_hash",
                         "content hash is stale (stored v1:feed, computed <hash:NEED-1>) "
                         "\u2014 run `vell rehash`")}},
      {.name = "ActivityDefinedTwiceNamesThePreviousOwner",
       .requirements = {{.tail = activity("VA-1")},
                        {.id = "REQ-2", .tail = activity("VA-1")},
                        {.id = "REQ-3", .tail = activity("VA-1") + activity("VA-1")}},
       .expected = {line("VL027 error", req_at("REQ-2", 14, 16), "REQ-2", "verification.activities",
                         "verification activity `VA-1` is already defined by `REQ-1`"),
                    line("VL027 error", req_at("REQ-3", 14, 16), "REQ-3", "verification.activities",
                         "verification activity `VA-1` is already defined by `REQ-2`"),
                    line("VL027 error", req_at("REQ-3", 14, 16), "REQ-3", "verification.activities",
                         "verification activity `VA-1` is already defined by `REQ-3`")}},
      {.name = "EvidenceThatDoesNotExist",
       .requirements = {{.tail = activity("VA-1",
                                          "evidence = [\"https://ci.example/1\", \"\", \"  \", "
                                          "\"docs\", \"missing.txt\", \"/nonexistent-vell/x\", "
                                          "\"notes.md\"]\n")}},
       .files = {{"notes.md", "n\n"}},
       .dirs = {"docs"},
       .expected = {line("VL031 warning", req_at("REQ-1", 14, 16), "REQ-1",
                         "verification.activities",
                         "evidence `missing.txt` of activity `VA-1` does not exist"),
                    line("VL031 warning", req_at("REQ-1", 14, 16), "REQ-1",
                         "verification.activities",
                         "evidence `/nonexistent-vell/x` of activity `VA-1` does not exist")}},
      {.name = "Orphans",
       .validation = "forbid_orphans = true\n",
       .requirements = {{.id = "REQ-1"},
                        {.id = "REQ-2",
                         .values = {{"category", "\"SUB\""}},
                         .tail = trace("parents = [\"REQ-1\"]\n")},
                        {.id = "REQ-3",
                         .values = {{"category", "\"SUB\""}},
                         .tail = trace("parents = [\"REQ-9\"]\n")},
                        {.id = "REQ-4",
                         .values = {{"category", "\"SUB\""}},
                         .tail = trace("parents = [\"REQ-5\"]\n")},
                        {.id = "REQ-5",
                         .values = {{"category", "\"SUB\""}},
                         .tail = trace("parents = [\"REQ-4\"]\n")},
                        // REQ-7 reaches the root REQ-8 only through REQ-6, which lists REQ-7 first.
                        {.id = "REQ-6",
                         .values = {{"category", "\"SUB\""}},
                         .tail = trace("parents = [\"REQ-7\", \"REQ-8\"]\n")},
                        {.id = "REQ-7",
                         .values = {{"category", "\"SUB\""}},
                         .tail = trace("parents = [\"REQ-6\"]\n")},
                        {.id = "REQ-8"},
                        {.id = "REQ-9x", .values = {{"category", "\"XX\""}}}},
       .expected = {line("VL015 error", req_at("REQ-3", 15, 1), "REQ-3", "trace.parents",
                         "unknown parents reference `REQ-9`"),
                    line("VL001 error", req_at("REQ-9x", 1, 1), "REQ-9x", "id",
                         "ID `REQ-9x` does not match the ID pattern `^REQ-\\d+$`"),
                    line("VL002 error", req_at("REQ-9x", 3, 1), "REQ-9x", "category",
                         "unknown category `XX`"),
                    line("VL018 warning", req_at("REQ-3", 15, 1), "REQ-3", "trace.parents",
                         "orphan requirement `REQ-3` has no path to a root category"),
                    line("VL018 warning", req_at("REQ-4", 15, 1), "REQ-4", "trace.parents",
                         "orphan requirement `REQ-4` has no path to a root category"),
                    line("VL018 warning", req_at("REQ-5", 15, 1), "REQ-5", "trace.parents",
                         "orphan requirement `REQ-5` has no path to a root category"),
                    line("VL018 warning", req_at("REQ-9x", 0, 0), "REQ-9x", "trace.parents",
                         "orphan requirement `REQ-9x` has no path to a root category")}},
      {.name = "CyclesInComponentOrder",
       .validation = "forbid_circular_traces = true\n",
       .requirements = {{.id = "REQ-1", .tail = trace("parents = [\"REQ-1\"]\n")},
                        {.id = "REQ-2", .tail = trace("parents = [\"REQ-3\"]\n")},
                        {.id = "REQ-3", .tail = trace("depends_on = [\"REQ-2\"]\n")},
                        // REQ-4's last link is followed first, so the refined pair comes out first.
                        {.id = "REQ-4",
                         .tail = trace("parents = [\"REQ-5\"]\nrefines = [\"REQ-7\"]\n")},
                        {.id = "REQ-5", .tail = trace("parents = [\"REQ-6\"]\n")},
                        {.id = "REQ-6", .tail = trace("parents = [\"REQ-5\"]\n")},
                        {.id = "REQ-7", .tail = trace("derived_from = [\"REQ-8\"]\n")},
                        {.id = "REQ-8", .tail = trace("derived_from = [\"REQ-7\"]\n")},
                        // Links that never form cycles.
                        {.id = "REQ-9",
                         .tail = trace("related = [\"REQ-9\"]\nconflicts_with = [\"REQ-9\"]\n")}},
       .expected = {line("VL017 error", req_at("REQ-1", 14, 2), "REQ-1", "trace",
                         "traceability cycle: REQ-1"),
                    line("VL017 error", req_at("REQ-2", 14, 2), "REQ-2", "trace", cycle_message_23),
                    line("VL017 error", req_at("REQ-3", 14, 2), "REQ-3", "trace", cycle_message_23),
                    line("VL017 error", req_at("REQ-7", 14, 2), "REQ-7", "trace",
                         "traceability cycle: REQ-7 \u2194 REQ-8"),
                    line("VL017 error", req_at("REQ-8", 14, 2), "REQ-8", "trace",
                         "traceability cycle: REQ-7 \u2194 REQ-8"),
                    line("VL017 error", req_at("REQ-5", 14, 2), "REQ-5", "trace",
                         "traceability cycle: REQ-5 \u2194 REQ-6"),
                    line("VL017 error", req_at("REQ-6", 14, 2), "REQ-6", "trace",
                         "traceability cycle: REQ-5 \u2194 REQ-6")}},
      {.name = "SwitchesOffRaiseNoOrphansOrCycles",
       .requirements = {{.values = {{"category", "\"SUB\""}},
                         .tail = trace("parents = [\"REQ-1\"]\n")}},
       .expected = {}},
      {.name = "RequiredDirectoriesAndFiles",
       .extra_config = "[repository]\nrequired_dirs = [\"docs\", \"README.md\"]\n"
                       "required_files = [\"README.md\", \"docs\", \"LICENSE\"]\n",
       .files = {{"README.md", "hi\n"}},
       .dirs = {"docs"},
       .expected = {line("VL019 error", "<root>/README.md", "-", "-",
                         "repository is missing required directory `README.md`"),
                    line("VL020 error", "<root>/docs", "-", "-",
                         "repository is missing required file `docs`"),
                    line("VL020 error", "<root>/LICENSE", "-", "-",
                         "repository is missing required file `LICENSE`")}},
      {.name = "LoadFindingGetsItsLine",
       .files = {{".vell/requirements/REQ-2.toml", testing::requirement_text({.id = "REQ-3"})}},
       .expected = {line("VL102 error", req_at("REQ-2", 1, 1), "REQ-3", "id",
                         "file name does not match ID; expected `REQ-3.toml`")}},
      {.name = "StepsKeepTheirOrder",
       .validation = "forbid_orphans = true\nforbid_circular_traces = true\n",
       .extra_config = "[repository]\nrequired_dirs = [\"d\"]\nrequired_files = [\"f\"]\n",
       .requirements = {{.values = {{"state", "\"Gone\""}}},
                        {.id = "REQ-5",
                         .values = {{"category", "\"SUB\""}},
                         .tail = trace("parents = [\"REQ-5\"]\n")}},
       .files = {{".vell/requirements/REQ-2.toml", testing::requirement_text({.id = "REQ-3"})},
                 {".vell/needs/NEED-1.toml", need_file("NEED-1", "", "content_hash = \"x\"\n")}},
       .expected = {line("VL102 error", req_at("REQ-2", 1, 1), "REQ-3", "id",
                         "file name does not match ID; expected `REQ-3.toml`"),
                    line("VL004 error", req_at("REQ-1", 5, 1), "REQ-1", "state",
                         "invalid lifecycle state `Gone`"),
                    line("VL021 warning", "<root>/.vell/needs/NEED-1.toml:6:1", "NEED-1",
                         "content_hash",
                         "content hash is stale (stored x, computed <hash:NEED-1>) "
                         "\u2014 run `vell rehash`"),
                    line("VL018 warning", req_at("REQ-5", 15, 1), "REQ-5", "trace.parents",
                         "orphan requirement `REQ-5` has no path to a root category"),
                    line("VL017 error", req_at("REQ-5", 14, 2),
                         "REQ-5", "trace", "traceability cycle: REQ-5"),
                    line("VL019 error", "<root>/d", "-", "-",
                         "repository is missing required directory `d`"),
                    line("VL020 error", "<root>/f", "-", "-",
                         "repository is missing required file `f`")}},
  };
}

// Holds no state of its own: both tests build a Repo from the row they are given.
class FindingsTable : public ::testing::TestWithParam<Row> {};

TEST_P(FindingsTable, RaisesExactlyTheseFindings) {
  const Row& row = GetParam();
  // The config goes in first and the files follow; findings() comes last because it has to see the
  // complete repository.
  Repo repo(config_text(row.validation, row.extra_config));
  // A row without requirements skips this loop, as NeedRules does, which has a need and a
  // stakeholder only.
  for (const Req& req : row.requirements) repo.requirement(req);
  for (const auto& [path, text] : row.files) repo.file(path, text);
  // Missing parent folders are made too, and a directory that already exists is no error.
  for (const std::string& dir : row.dirs) std::filesystem::create_directories(repo.root() / dir);
  // Comparing whole vectors catches a missing, extra or misplaced finding as well as a wrong text.
  EXPECT_EQ(repo.findings(), row.expected);
}

// Loading keeps where the keys were written, so findings need not read the files again; the
// lines and columns must be the same.
TEST_P(FindingsTable, RaisesTheSameFindingsFromPlacesKeptAtLoading) {
  const Row& row = GetParam();
  // The same setup as in the test above, in a Repo of its own, so the two runs differ only in the
  // load options.
  Repo repo(config_text(row.validation, row.extra_config));
  for (const Req& req : row.requirements) repo.requirement(req);
  for (const auto& [path, text] : row.files) repo.file(path, text);
  for (const std::string& dir : row.dirs) std::filesystem::create_directories(repo.root() / dir);
  // The expected lines are shared with the other test, so a place that loading keeps one line or
  // column off fails here while that test can still pass.
  EXPECT_EQ(repo.findings(placing_load_options()), row.expected);
}

// Runs both tests once per row, under names such as
// Codes/FindingsTable.RaisesExactlyTheseFindings/UnknownCategory. A new case therefore needs just
// an entry in rows().
INSTANTIATE_TEST_SUITE_P(Codes, FindingsTable, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Row>& row) { return row.param.name; });

}  // namespace
}  // namespace vell::validation
