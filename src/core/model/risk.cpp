/*
 * Maps the keys of a requirement's risk group to its fields for the record codec.
 */
#include "core/model/risk.hpp"

namespace vell::model {

const toml::RecordDescription<Risk>& describe(toml::Tag<Risk>) {
  // No key is required, so an empty risk table is valid and gives empty lists, no reference and
  // two false flags. The description is built once, on the first call, and the returned reference
  // stays valid afterwards.
  static const auto description =
      toml::RecordBuilder<Risk>("Risk")
          .defaulted("hazards", &Risk::hazards, toml::list(toml::text()),
                     {.written = toml::Written::kNotEmpty})
          .defaulted("mitigations", &Risk::mitigations, toml::list(toml::text()),
                     {.written = toml::Written::kNotEmpty})
          .optional("fmea_ref", &Risk::fmea_ref, toml::text(),
                    {.written = toml::Written::kPresentOrNull})
          .defaulted("safety_critical", &Risk::safety_critical, toml::boolean(),
                     {.written = toml::Written::kTrue})
          .defaulted("security_sensitive", &Risk::security_sensitive, toml::boolean(),
                     {.written = toml::Written::kTrue})
          .build();
  return description;
}

}  // namespace vell::model
