/*
 * Dispatches on the kind of an evidence change, either to find the activity it concerns or to
 * write it as JSON. Additions and removals share one flat form, while an update nests its two
 * records.
 */
#include "core/evidence/evidence_change.hpp"

#include "toml/json_form.hpp"
#include "util/overloaded.hpp"

namespace vell::evidence {
namespace {

// The kind, then the record's own keys in the same object.
void write_flat(util::JsonWriter& out, std::string_view kind, const ActivityEvidence& record) {
  // Converting through the record's description keeps the keys in step with it. `std::get` below
  // throws if the resulting node is not a table.
  const toml::WriteNode node =
      toml::record_to_node(describe(toml::Tag<ActivityEvidence>{}), &record, toml::Target::kJson);
  out.begin_object();
  out.entry("kind", kind);
  for (const toml::WriteEntry& entry : std::get<toml::WriteTable>(node.data).entries) {
    out.key(entry.key);
    toml::write_json(entry.value, out);
  }
  out.end_object();
}

}  // namespace

// The result refers into `change`, which must outlive it. The explicit lambda return types are
// needed: without them each would return a copy and the reference would dangle.
const std::string& change_activity(const EvidenceChange& change) {
  return std::visit(
      util::Overloaded{[](const Added& c) -> const std::string& { return c.record.id; },
                       [](const Updated& c) -> const std::string& { return c.after.id; },
                       [](const Removed& c) -> const std::string& { return c.record.id; }},
      change);
}

void write_json(util::JsonWriter& out, const EvidenceChange& change) {
  std::visit(util::Overloaded{[&](const Added& c) { write_flat(out, "added", c.record); },
                              [&](const Removed& c) { write_flat(out, "removed", c.record); },
                              [&](const Updated& c) {
                                // Both records use the same keys, so writing them flat would
                                // repeat keys within one object.
                                out.begin_object();
                                out.entry("kind", "updated");
                                out.key("before");
                                write_json(out, c.before);
                                out.key("after");
                                write_json(out, c.after);
                                out.end_object();
                              }},
             change);
}

}  // namespace vell::evidence
