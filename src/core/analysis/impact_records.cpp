/*
 * Turns the records of a change impact into JSON through one streaming writer. The overload for
 * the whole impact opens the outer object and passes each list to a shared template, which picks
 * the overload for the element type, so a nested record is closed before its parent goes on. Each
 * overload writes one complete object, so a caller must first have written the key or opened the
 * array that holds it.
 */
#include "core/analysis/impact_records.hpp"

namespace vell::analysis {

std::string_view change_kind_name(ChangeKind kind) { return util::name_of(kChangeKindNames, kind); }

namespace {

// An empty list still gets its key and an empty array, so the four lists of an impact are present
// even when nothing changed.
template <class Record>
void write_list(util::JsonWriter& out, std::string_view key, const std::vector<Record>& records) {
  out.key(key);
  out.begin_array();
  for (const Record& record : records) write_json(out, record);
  out.end_array();
}

}  // namespace

void write_json(util::JsonWriter& out, const ItemChange& change) {
  out.begin_object();
  out.entry("id", change.id);
  out.entry("change", change_kind_name(change.change));
  out.end_object();
}

void write_json(util::JsonWriter& out, const Downstream& downstream) {
  out.begin_object();
  out.entry("id", downstream.id);
  out.key("via");
  out.strings(downstream.via);
  out.end_object();
}

void write_json(util::JsonWriter& out, const ReverifyReason& reason) {
  out.begin_object();
  if (reason.kind == ReverifyReason::Kind::kRequirementChanged) {
    out.entry("reason", "requirement_changed");
  } else {
    out.entry("reason", "test_changed");
    out.key("path");
    out.path(reason.path.native());
  }
  out.end_object();
}

void write_json(util::JsonWriter& out, const Reverify& reverify) {
  out.begin_object();
  out.entry("activity", reverify.activity);
  out.entry("requirement", reverify.requirement);
  write_list(out, "reasons", reverify.reasons);
  out.key("tests");
  out.strings(reverify.tests);
  out.key("done");
  out.boolean(reverify.done);
  out.end_object();
}

void write_json(util::JsonWriter& out, const Impact& impact) {
  out.begin_object();
  out.entry("base", impact.base);
  write_list(out, "requirements", impact.requirements);
  write_list(out, "needs", impact.needs);
  write_list(out, "downstream", impact.downstream);
  write_list(out, "reverify", impact.reverify);
  out.end_object();
}

}  // namespace vell::analysis
