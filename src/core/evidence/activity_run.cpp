/*
 * Streams a run and its ambiguities as JSON objects with a fixed key order, the run's writer
 * calling the other overload for each ambiguity.
 */
#include "core/evidence/activity_run.hpp"

namespace vell::evidence {
void write_json(util::JsonWriter& out, const Ambiguity& ambiguity) {
  out.begin_object();
  out.entry("link", ambiguity.link);
  out.key("candidates");
  out.strings(ambiguity.candidates);
  out.end_object();
}

void write_json(util::JsonWriter& out, const ActivityRun& run) {
  out.begin_object();
  out.key("tests");
  out.strings(run.tests);
  out.key("any_failed");
  out.boolean(run.any_failed);
  out.key("missing");
  out.strings(run.missing);
  // Readers must accept a missing key here, whereas `tests` and `missing` appear even when empty.
  if (!run.ambiguous.empty()) {
    out.key("ambiguous");
    out.begin_array();
    for (const Ambiguity& ambiguity : run.ambiguous) write_json(out, ambiguity);
    out.end_array();
  }
  out.end_object();
}

}  // namespace vell::evidence
