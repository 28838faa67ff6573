/*
 * Maps a requirement's trace links to TOML keys and tells whether there are any. The field table
 * is built on the first call and then shared, while the emptiness test names the same lists by
 * hand.
 */
#include "core/model/traceability.hpp"

namespace vell::model {

// A list added to the struct must be added here too, or a trace filled only there would count as
// empty and be left out when written.
bool Traceability::empty() const {
  return parents.empty() && derived_from.empty() && satisfies.empty() && refines.empty() &&
         conflicts_with.empty() && depends_on.empty() && related.empty() && external.empty();
}

const toml::RecordDescription<Traceability>& describe(toml::Tag<Traceability>) {
  constexpr auto kNotEmpty = toml::Written::kNotEmpty;
  // Shared by the six lists of requirement ids; `satisfies` holds need ids and `external` holds
  // records, so those two build their own.
  const auto requirement_ids = toml::list(toml::identifier<RequirementId>("RequirementId"));
  static const auto description =
      toml::RecordBuilder<Traceability>("Traceability")
          .defaulted("parents", &Traceability::parents, requirement_ids, {.written = kNotEmpty})
          .defaulted("derived_from", &Traceability::derived_from, requirement_ids,
                     {.written = kNotEmpty})
          .defaulted("satisfies", &Traceability::satisfies,
                     toml::list(toml::identifier<NeedId>("NeedId")), {.written = kNotEmpty})
          .defaulted("refines", &Traceability::refines, requirement_ids, {.written = kNotEmpty})
          .defaulted("conflicts_with", &Traceability::conflicts_with, requirement_ids,
                     {.written = kNotEmpty})
          .defaulted("depends_on", &Traceability::depends_on, requirement_ids,
                     {.written = kNotEmpty})
          .defaulted("related", &Traceability::related, requirement_ids, {.written = kNotEmpty})
          .defaulted("external", &Traceability::external, toml::list(toml::record<ExternalTrace>()),
                     {.written = kNotEmpty})
          .build();
  return description;
}

}  // namespace vell::model
