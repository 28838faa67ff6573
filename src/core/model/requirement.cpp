#include "core/model/requirement.hpp"

namespace vell::model {

const toml::RecordDescription<Requirement>& describe(toml::Tag<Requirement>) {
  constexpr auto kPresentOrNull = toml::Written::kPresentOrNull;
  constexpr auto kNotEmpty = toml::Written::kNotEmpty;
  constexpr auto kTrue = toml::Written::kTrue;
  using R = Requirement;
  static const auto description =
      toml::RecordBuilder<R>("Requirement", {.doc = "One requirement file."})
          .required("id", &R::id, toml::identifier<RequirementId>("RequirementId"),
                    {.doc = "The requirement's identifier."})
          .required("title", &R::title, toml::text(), {.doc = "Short title."})
          .required("category", &R::category, toml::text(),
                    {.doc = "Key of one of the configured categories."})
          .required("type", &R::type, toml::text(), {.doc = "Requirement type."})
          .required("state", &R::state, toml::text(), {.doc = "Lifecycle state."})
          .required("priority", &R::priority, toml::text(), {.doc = "Priority level."})
          .optional("criticality", &R::criticality, toml::text(),
                    {.written = kPresentOrNull, .doc = "Criticality level."})
          .optional("maturity", &R::maturity, toml::text(),
                    {.written = kPresentOrNull, .doc = "Maturity, free text."})
          .defaulted("tbd", &R::tbd, toml::boolean(),
                     {.written = kTrue, .doc = "Holds an open item marked TBD."})
          .defaulted("tbr", &R::tbr, toml::boolean(),
                     {.written = kTrue, .doc = "Holds an open item marked TBR."})
          .defaulted("keywords", &R::keywords, toml::list(toml::text()),
                     {.written = kNotEmpty, .doc = "Free keywords."})
          .required("statement", &R::statement, toml::text(), {.doc = "The normative statement."})
          .optional("rationale", &R::rationale, toml::text(),
                    {.written = kPresentOrNull, .doc = "Why the requirement exists."})
          .defaulted("assumptions", &R::assumptions, toml::list(toml::text()),
                     {.written = kNotEmpty, .doc = "Assumptions it rests on."})
          .optional("notes", &R::notes, toml::text(),
                    {.written = kPresentOrNull, .doc = "Free notes."})
          .optional("content_hash", &R::content_hash, toml::text(),
                    {.written = kPresentOrNull, .doc = "Stored content hash."})
          .defaulted("trace", &R::trace, toml::record<Traceability>(),
                     {.written = kNotEmpty, .doc = "Trace links."})
          .required("verification", &R::verification, toml::record<Verification>(),
                    {.doc = "Verification plan."})
          .optional("approval", &R::approval, toml::record<Approval>(),
                    {.written = kPresentOrNull, .doc = "Approval group."})
          .defaulted("parameters", &R::parameters, toml::list(toml::record<Parameter>()),
                     {.written = kNotEmpty, .doc = "Named parameters."})
          .optional("validation", &R::validation, toml::record<ValidationSpec>(),
                    {.written = kPresentOrNull, .doc = "Validation group."})
          .optional("risk", &R::risk, toml::record<Risk>(),
                    {.written = kPresentOrNull, .doc = "Risk group."})
          .optional("allocation", &R::allocation, toml::record<Allocation>(),
                    {.written = kPresentOrNull, .doc = "Allocation group."})
          .defaulted("custom", &R::custom, toml::free_table(),
                     {.written = kNotEmpty, .doc = "Free project-specific data."})
          .build();
  return description;
}

}  // namespace vell::model
