/*
 * Maps the keys of a stakeholder file to the record and its two groups. The Stakeholder
 * description refers to the other two through toml::record, and each is built once, on its first
 * use.
 */
#include "core/model/stakeholder.hpp"

namespace vell::model {

// A missing list reads as an empty one, so a file with only `primary` is valid.
const toml::RecordDescription<StakeholderConcerns>& describe(toml::Tag<StakeholderConcerns>) {
  static const auto description =
      toml::RecordBuilder<StakeholderConcerns>("StakeholderConcerns")
          .defaulted("primary", &StakeholderConcerns::primary, toml::list(toml::text()),
                     {.written = toml::Written::kNotEmpty})
          .defaulted("secondary", &StakeholderConcerns::secondary, toml::list(toml::text()),
                     {.written = toml::Written::kNotEmpty})
          .build();
  return description;
}

// A group holding just `sign_off_required = false` equals the default, so it is left out when the
// stakeholder is written again.
const toml::RecordDescription<StakeholderAuthority>& describe(toml::Tag<StakeholderAuthority>) {
  static const auto description =
      toml::RecordBuilder<StakeholderAuthority>("StakeholderAuthority")
          .optional("approval_scope", &StakeholderAuthority::approval_scope, toml::text(),
                    {.written = toml::Written::kPresentOrNull})
          .defaulted("sign_off_required", &StakeholderAuthority::sign_off_required, toml::boolean(),
                     {.written = toml::Written::kTrue})
          .build();
  return description;
}

// The smallest valid file has only `id` and `name`. Whether a group is written depends on its
// empty(), so a field added to a group must also be counted there, or a group with only that field
// set would be lost on writing.
const toml::RecordDescription<Stakeholder>& describe(toml::Tag<Stakeholder>) {
  static const auto description =
      toml::RecordBuilder<Stakeholder>("Stakeholder")
          .required("id", &Stakeholder::id, toml::identifier<StakeholderId>("StakeholderId"))
          .required("name", &Stakeholder::name, toml::text())
          .optional("role", &Stakeholder::role, toml::text(),
                    {.written = toml::Written::kPresentOrNull})
          .optional("organization", &Stakeholder::organization, toml::text(),
                    {.written = toml::Written::kPresentOrNull})
          .defaulted("concerns", &Stakeholder::concerns, toml::record<StakeholderConcerns>(),
                     {.written = toml::Written::kNotEmpty})
          .defaulted("authority", &Stakeholder::authority, toml::record<StakeholderAuthority>(),
                     {.written = toml::Written::kNotEmpty})
          .build();
  return description;
}

}  // namespace vell::model
