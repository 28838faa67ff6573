/*
 * Ties the keys of the validation table to the fields of `ValidationRules`, so that reading needs
 * no code specific to this table. The six switches are registered as required and the three word
 * lists as defaulted.
 */
#include "core/config/validation_rules.hpp"

namespace vell::config {

const toml::RecordDescription<ValidationRules>& describe(toml::Tag<ValidationRules>) {
  using R = ValidationRules;
  // The `= false` initialisers in the struct do not make a switch optional: what counts is the
  // registration here. A table may leave out `shall_keywords`, for example, but is expected to
  // state `allow_tbd` even when it is false.
  static const auto description =
      toml::RecordBuilder<R>("ValidationRules")
          .required("require_rationale", &R::require_rationale, toml::boolean())
          .required("require_verification_method", &R::require_verification_method, toml::boolean())
          // Older configurations name this list after levels; both keys fill the one field.
          .defaulted("require_parent_for_categories", &R::require_parent_for_categories,
                     toml::list(toml::text()),
                     {.aliases = {"require_parent_for_levels"},
                      .doc = "Category keys whose requirements must have at least one parent "
                             "(VL012).\n`require_parent_for_levels` is accepted as an older "
                             "name."})
          .required("forbid_orphans", &R::forbid_orphans, toml::boolean())
          .required("forbid_circular_traces", &R::forbid_circular_traces, toml::boolean())
          .required("allow_tbd", &R::allow_tbd, toml::boolean())
          .required("allow_tbr", &R::allow_tbr, toml::boolean())
          .defaulted("shall_keywords", &R::shall_keywords, toml::list(toml::text()))
          .defaulted("forbidden_keywords", &R::forbidden_keywords, toml::list(toml::text()))
          .build();
  return description;
}

}  // namespace vell::config
