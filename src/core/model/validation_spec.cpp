#include "core/model/validation_spec.hpp"

namespace vell::model {

const toml::RecordDescription<ValidationSpec>& describe(toml::Tag<ValidationSpec>) {
  constexpr auto kPresentOrNull = toml::Written::kPresentOrNull;
  static const auto description =
      toml::RecordBuilder<ValidationSpec>("ValidationSpec",
                                          {.doc = "How a requirement is validated."})
          .optional("method", &ValidationSpec::method, toml::text(),
                    {.written = kPresentOrNull, .doc = "Validation method."})
          .optional("stakeholder", &ValidationSpec::stakeholder,
                    toml::identifier<StakeholderId>("StakeholderId"),
                    {.written = kPresentOrNull, .doc = "Stakeholder who validates."})
          .optional("acceptance_criteria", &ValidationSpec::acceptance_criteria, toml::text(),
                    {.written = kPresentOrNull, .doc = "What the stakeholder accepts."})
          .optional("status", &ValidationSpec::status, toml::text(),
                    {.written = kPresentOrNull, .doc = "Validation status."})
          .build();
  return description;
}

}  // namespace vell::model
