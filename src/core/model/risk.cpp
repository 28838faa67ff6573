#include "core/model/risk.hpp"

namespace vell::model {

const toml::RecordDescription<Risk>& describe(toml::Tag<Risk>) {
  static const auto description =
      toml::RecordBuilder<Risk>("Risk", {.doc = "Risk carried by a requirement."})
          .defaulted("hazards", &Risk::hazards, toml::list(toml::text()),
                     {.written = toml::Written::kNotEmpty, .doc = "Hazards concerned."})
          .defaulted("mitigations", &Risk::mitigations, toml::list(toml::text()),
                     {.written = toml::Written::kNotEmpty, .doc = "Mitigations against them."})
          .optional("fmea_ref", &Risk::fmea_ref, toml::text(),
                    {.written = toml::Written::kPresentOrNull,
                     .doc = "Reference into a failure-mode analysis."})
          .defaulted("safety_critical", &Risk::safety_critical, toml::boolean(),
                     {.written = toml::Written::kTrue, .doc = "Safety critical."})
          .defaulted("security_sensitive", &Risk::security_sensitive, toml::boolean(),
                     {.written = toml::Written::kTrue, .doc = "Security sensitive."})
          .build();
  return description;
}

}  // namespace vell::model
