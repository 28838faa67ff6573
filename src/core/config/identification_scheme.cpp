/*
 * Binds the [identification] keys to IdentificationScheme, whose values Config::id_pattern turns
 * into the pattern for requirement ids.
 */
#include "core/config/identification_scheme.hpp"

namespace vell::config {

const toml::RecordDescription<IdentificationScheme>& describe(toml::Tag<IdentificationScheme>) {
  using S = IdentificationScheme;
  // No key is required: an empty table leaves id_pattern unset, prefix REQ, separator - and
  // padding 4, so with a category key FUN an id such as REQ-FUN-0001 fits.
  static const auto description =
      toml::RecordBuilder<S>("IdentificationScheme")
          // Defaulted to none (not merely optional) so that a positional array may stop early.
          .defaulted("id_pattern", &S::id_pattern, toml::text(),
                     {.doc = "Regular expression every requirement ID must match (VL001). When "
                             "omitted, it is\nderived from `prefix`, `id_separator`, the category "
                             "keys and `zero_padding`, so a new\ncategory needs no pattern "
                             "change."})
          .defaulted("id_separator", &S::id_separator, toml::text())
          .defaulted("prefix", &S::prefix, toml::text())
          .defaulted("zero_padding", &S::zero_padding, toml::usize())
          .build();
  return description;
}

}  // namespace vell::config
