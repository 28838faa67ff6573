#include "core/model/traceability.hpp"

namespace vell::model {

bool Traceability::empty() const {
  return parents.empty() && derived_from.empty() && satisfies.empty() && refines.empty() &&
         conflicts_with.empty() && depends_on.empty() && related.empty() && external.empty();
}

const toml::RecordDescription<Traceability>& describe(toml::Tag<Traceability>) {
  constexpr auto kNotEmpty = toml::Written::kNotEmpty;
  const auto requirement_ids = toml::list(toml::identifier<RequirementId>("RequirementId"));
  static const auto description =
      toml::RecordBuilder<Traceability>("Traceability", {.doc = "Trace links of a requirement."})
          .defaulted("parents", &Traceability::parents, requirement_ids,
                     {.written = kNotEmpty, .doc = "Requirements this one sits under."})
          .defaulted("derived_from", &Traceability::derived_from, requirement_ids,
                     {.written = kNotEmpty, .doc = "Requirements this one derives from."})
          .defaulted("satisfies", &Traceability::satisfies,
                     toml::list(toml::identifier<NeedId>("NeedId")),
                     {.written = kNotEmpty, .doc = "Stakeholder needs this one satisfies."})
          .defaulted("refines", &Traceability::refines, requirement_ids,
                     {.written = kNotEmpty, .doc = "Requirements this one refines."})
          .defaulted("conflicts_with", &Traceability::conflicts_with, requirement_ids,
                     {.written = kNotEmpty, .doc = "Requirements this one conflicts with."})
          .defaulted("depends_on", &Traceability::depends_on, requirement_ids,
                     {.written = kNotEmpty, .doc = "Requirements this one depends on."})
          .defaulted("related", &Traceability::related, requirement_ids,
                     {.written = kNotEmpty, .doc = "Related requirements."})
          .defaulted("external", &Traceability::external, toml::list(toml::record<ExternalTrace>()),
                     {.written = kNotEmpty, .doc = "Links to items outside the repository."})
          .build();
  return description;
}

}  // namespace vell::model
