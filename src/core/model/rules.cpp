/*
 * Keeps the lint rules in one compile-time table and hands them out whole, singly by code, or as
 * JSON. Lookups return views of and pointers into that table, so callers own nothing and nothing
 * is copied. The JSON form of a list is made by calling the single-rule writer for each element,
 * which keeps both outputs the same shape.
 */
#include "core/model/rules.hpp"

#include <array>

namespace vell::model::rules {

namespace {

// The size must match the rows. One row too many fails to compile, but one too few compiles and
// leaves a last row with empty texts, which all() would list and rule("") would find. A row's
// position is not its code number: the codes jump from VL031 to VL100, so VL100 sits at index 31
// and VL102 at index 33. VL018, VL021, VL029 and VL031 are warnings and the rest errors. Texts
// split over two lines are joined as they stand, so the space at the break has to be inside the
// quotes.
constexpr std::array<Rule, 34> kRules{{
    {"VL001", Severity::kError, "requirement ID does not match the ID pattern",
     "Rename the ID (and file) to `<prefix>-<CATEGORY>-<NUMBER>`, as `vell add` does, or set "
     "`identification.id_pattern` in .vell/config.toml to accept it."},
    {"VL002", Severity::kError, "unknown category",
     "Use a key from `[categories]` in .vell/config.toml, or add the category there."},
    {"VL003", Severity::kError, "unknown requirement type",
     "Use a value from `types.allowed`, or add the type there."},
    {"VL004", Severity::kError, "invalid lifecycle state", "Use a value from `lifecycle.states`."},
    {"VL005", Severity::kError, "invalid priority", "Use a value from `priority.levels`."},
    {"VL006", Severity::kError, "invalid criticality",
     "Use a value from `criticality.levels`, or remove `criticality`."},
    {"VL007", Severity::kError, "rationale is required but missing",
     R"~(Add `rationale = "…"` explaining why the requirement exists.)~"},
    {"VL008", Severity::kError, "verification method is required but missing",
     "Set `verification.method` to a value from `verification.methods`."},
    {"VL009", Severity::kError, "invalid verification method",
     "Use a value from `verification.methods`."},
    {"VL010", Severity::kError, "statement is not exactly one sentence with a shall keyword",
     "Rewrite `statement` as one sentence using a keyword from `validation.shall_keywords`; split "
     "compound requirements."},
    {"VL011", Severity::kError, "statement uses a forbidden keyword",
     "Replace the vague word with a measurable criterion."},
    {"VL012", Severity::kError, "category requires at least one parent",
     "Add the requirement it decomposes to `trace.parents`."},
    {"VL013", Severity::kError, "TBD is not allowed by project policy",
     "Resolve the open item and set `tbd = false`."},
    {"VL014", Severity::kError, "TBR is not allowed by project policy",
     "Resolve the open item and set `tbr = false`."},
    {"VL015", Severity::kError, "unknown parent reference",
     "Correct the ID in `trace.parents` or create the parent requirement."},
    {"VL016", Severity::kError, "unknown depends_on reference",
     "Correct the ID in `trace.depends_on`."},
    {"VL017", Severity::kError, "requirement is part of a traceability cycle",
     "Remove one of the parents/depends_on/derived_from/refines links named in the message."},
    {"VL018", Severity::kWarning, "orphan requirement has no path to a root category",
     "Add a `trace.parents` chain that reaches a category with `is_root = true`."},
    {"VL019", Severity::kError, "repository is missing a required directory",
     "Create the directory, or remove it from `repository.required_dirs`."},
    {"VL020", Severity::kError, "repository is missing a required file",
     "Create the file, or remove it from `repository.required_files`."},
    {"VL021", Severity::kWarning, "content hash is stale", "Run `vell rehash`."},
    {"VL022", Severity::kError, "`trace.satisfies` references an unknown need",
     "Correct the need ID or create it with `vell add-need`."},
    {"VL023", Severity::kError, "reference to an unknown stakeholder",
     "Correct the stakeholder ID or create it with `vell add-stakeholder`."},
    {"VL024", Severity::kError, "invalid verification level",
     "Use a value from `verification.levels`."},
    {"VL025", Severity::kError, "invalid verification phase",
     "Use a value from `verification.phases`."},
    {"VL026", Severity::kError,
     "unknown derived_from / refines / conflicts_with / related reference",
     "Correct the ID in the named `trace` field."},
    {"VL027", Severity::kError, "verification activity ID is defined more than once",
     "Give each `[[verification.activities]]` entry a unique `id`."},
    {"VL028", Severity::kError, "`verifies` annotation names an unknown verification activity",
     "Correct the activity ID in the annotation, or add the activity to a requirement."},
    {"VL029", Severity::kWarning,
     "hand-written status on an activity whose status comes from tests",
     "Remove `status` (and `executed_at`) from the activity; run tests and `vell verify` instead."},
    {"VL030", Severity::kError, "`verifies` annotation is not followed by a test vell recognises",
     R"~(Place the annotation directly above the test, with only comments and attributes in between. For one case of a table-driven test, tag its row: `// vell: verifies VA-… case "name"`. `vell scan` shows what each annotation is attached to.)~"},
    {"VL031", Severity::kWarning, "an activity's evidence file does not exist",
     "Correct the path (relative to the repository root), add the file, or link to it with a URL."},
    {"VL100", Severity::kError,
     "file could not be read or parsed (syntax error, unknown or missing field)",
     "Fix the TOML at the reported line; `vell schema <kind>` lists the allowed fields."},
    {"VL101", Severity::kError, "ID is defined in more than one file",
     "Give one of the items a new ID and rename its file to match."},
    {"VL102", Severity::kError, "file name does not match the ID it contains",
     "Rename the file to `<ID>.toml`."},
}};

}  // namespace

// The span covers static storage, so it can be kept for as long as the program runs. Its order is
// that of the rows above, which is also the order in which a listing made from it appears.
std::span<const Rule> all() { return kRules; }

// Scans from the top and returns the first match, so a duplicated code would hide the later row.
// "VL100" is found at the 32nd row; "vl100" or "VL100 " runs through the table and gives nullptr,
// which callers have to check for before using the result.
const Rule* rule(std::string_view code) {
  // The loop variable has to be a reference: its address is returned, and the address of a copy
  // would dangle once the function ends.
  for (const Rule& r : kRules) {
    if (r.code == code) return &r;
  }
  return nullptr;
}

}  // namespace vell::model::rules

namespace vell::model {

// Writes the severity by its name rather than its enum value, so renumbering the enum leaves the
// output alone. The keys come out in the order of the calls.
void write_json(util::JsonWriter& out, const Rule& rule) {
  out.begin_object();
  out.entry("code", rule.code);
  out.entry("severity", severity_name(rule.severity));
  out.entry("summary", rule.summary);
  out.entry("fix", rule.fix);
  out.end_object();
}

// Neither sorts nor filters. An empty span still opens and closes the array, so the output stays a
// valid JSON value.
void write_json(util::JsonWriter& out, std::span<const Rule> rules) {
  out.begin_array();
  // Each element is a Rule, so this picks the overload above and does not call itself.
  for (const Rule& rule : rules) write_json(out, rule);
  out.end_array();
}

}  // namespace vell::model
