/*
 * Ties the validation fields to their TOML keys in one table, built on first use and handed out by
 * reference afterwards.
 */
#include "core/model/validation_spec.hpp"

namespace vell::model {

const toml::RecordDescription<ValidationSpec>& describe(toml::Tag<ValidationSpec>) {
  constexpr auto kPresentOrNull = toml::Written::kPresentOrNull;
  // Static because callers get a reference: it must outlive the call. Each field is registered as
  // optional, so none is required of a file.
  static const auto description =
      toml::RecordBuilder<ValidationSpec>("ValidationSpec")
          .optional("method", &ValidationSpec::method, toml::text(), {.written = kPresentOrNull})
          .optional("stakeholder", &ValidationSpec::stakeholder,
                    toml::identifier<StakeholderId>("StakeholderId"), {.written = kPresentOrNull})
          .optional("acceptance_criteria", &ValidationSpec::acceptance_criteria, toml::text(),
                    {.written = kPresentOrNull})
          .optional("status", &ValidationSpec::status, toml::text(), {.written = kPresentOrNull})
          .build();
  return description;
}

}  // namespace vell::model
