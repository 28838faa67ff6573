/*
 * Maps the keys of a requirement file to the fields of the record. Reading, TOML writing and the
 * JSON form work from this one description, so a key added or renamed here changes them together.
 * Nested groups such as verification and parameters are described by their own describe overloads,
 * which the codec reaches through toml::record. The content hash does not use the description: it
 * has its own labels and field order.
 */
#include "core/model/requirement.hpp"

#include "core/model/common_texts.hpp"

namespace vell::model {

const toml::RecordDescription<Requirement>& describe(toml::Tag<Requirement>) {
  // The write conditions go with the defaults. A flag is written when true and a list or group
  // when it has content, so a key left out on writing reads back as the same false or empty value.
  constexpr auto kPresentOrNull = toml::Written::kPresentOrNull;
  constexpr auto kNotEmpty = toml::Written::kNotEmpty;
  constexpr auto kTrue = toml::Written::kTrue;
  using R = Requirement;
  // Built on the first call and then shared; C++ makes this initialization safe across threads.
  // The common_* lists don't limit what can be read, since lint judges vocabularies. A file
  // without `trace` reads as having no links, but one without `verification` fails.
  // stored_hash_check has no entry because it is not part of the document.
  static const auto description =
      toml::RecordBuilder<R>(
          "Requirement",
          {.doc = "One requirement file. Scalars sit at the top level; related groups are tables."})
          .required("id", &R::id, toml::identifier<RequirementId>("RequirementId"))
          .required("title", &R::title, toml::text())
          .required("category", &R::category, toml::text())
          .required("type", &R::type, toml::text(common_types()))
          .required("state", &R::state, toml::text(common_states()))
          .required("priority", &R::priority, toml::text(common_priorities()))
          .optional("criticality", &R::criticality, toml::text(common_criticalities()),
                    {.written = kPresentOrNull})
          .optional("maturity", &R::maturity, toml::text(), {.written = kPresentOrNull})
          .defaulted("tbd", &R::tbd, toml::boolean(), {.written = kTrue})
          .defaulted("tbr", &R::tbr, toml::boolean(), {.written = kTrue})
          .defaulted("keywords", &R::keywords, toml::list(toml::text()), {.written = kNotEmpty})
          .required("statement", &R::statement, toml::text(),
                    {.doc = "The normative statement, e.g. \"The system shall …\"."})
          .optional("rationale", &R::rationale, toml::text(), {.written = kPresentOrNull})
          .defaulted("assumptions", &R::assumptions, toml::list(toml::text()),
                     {.written = kNotEmpty})
          .optional("notes", &R::notes, toml::text(), {.written = kPresentOrNull})
          .optional("content_hash", &R::content_hash, toml::text(),
                    {.written = kPresentOrNull,
                     .doc = "Fingerprint of the semantic fields, see "
                            "[`Requirement::compute_content_hash`].\nMaintained by `vell rehash`; "
                            "checked by lint rule VL021."})
          .defaulted("trace", &R::trace, toml::record<Traceability>(), {.written = kNotEmpty})
          .required("verification", &R::verification, toml::record<Verification>())
          .optional("approval", &R::approval, toml::record<Approval>(), {.written = kPresentOrNull})
          .defaulted("parameters", &R::parameters, toml::list(toml::record<Parameter>()),
                     {.written = kNotEmpty})
          .optional("validation", &R::validation, toml::record<ValidationSpec>(),
                    {.written = kPresentOrNull})
          .optional("risk", &R::risk, toml::record<Risk>(), {.written = kPresentOrNull})
          .optional("allocation", &R::allocation, toml::record<Allocation>(),
                    {.written = kPresentOrNull})
          .defaulted("custom", &R::custom, toml::free_table(), {.written = kNotEmpty})
          .build();
  return description;
}

}  // namespace vell::model
