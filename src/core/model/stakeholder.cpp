#include "core/model/stakeholder.hpp"

namespace vell::model {

const toml::RecordDescription<StakeholderConcerns>& describe(toml::Tag<StakeholderConcerns>) {
  static const auto description =
      toml::RecordBuilder<StakeholderConcerns>("StakeholderConcerns",
                                               {.doc = "What the stakeholder cares about."})
          .defaulted("primary", &StakeholderConcerns::primary, toml::list(toml::text()),
                     {.written = toml::Written::kNotEmpty, .doc = "Main concerns."})
          .defaulted("secondary", &StakeholderConcerns::secondary, toml::list(toml::text()),
                     {.written = toml::Written::kNotEmpty, .doc = "Further concerns."})
          .build();
  return description;
}

const toml::RecordDescription<StakeholderAuthority>& describe(toml::Tag<StakeholderAuthority>) {
  static const auto description =
      toml::RecordBuilder<StakeholderAuthority>("StakeholderAuthority",
                                                {.doc = "What the stakeholder may approve."})
          .optional("approval_scope", &StakeholderAuthority::approval_scope, toml::text(),
                    {.written = toml::Written::kPresentOrNull, .doc = "What they may approve."})
          .defaulted("sign_off_required", &StakeholderAuthority::sign_off_required, toml::boolean(),
                     {.written = toml::Written::kTrue, .doc = "Whether their sign-off is needed."})
          .build();
  return description;
}

const toml::RecordDescription<Stakeholder>& describe(toml::Tag<Stakeholder>) {
  static const auto description =
      toml::RecordBuilder<Stakeholder>("Stakeholder",
                                       {.doc = "A person or party who raises needs."})
          .required("id", &Stakeholder::id, toml::identifier<StakeholderId>("StakeholderId"),
                    {.doc = "Unique identifier, also the file name."})
          .required("name", &Stakeholder::name, toml::text(), {.doc = "Name."})
          .optional("role", &Stakeholder::role, toml::text(),
                    {.written = toml::Written::kPresentOrNull, .doc = "Role in the project."})
          .optional("organization", &Stakeholder::organization, toml::text(),
                    {.written = toml::Written::kPresentOrNull, .doc = "Organisation."})
          .defaulted("concerns", &Stakeholder::concerns, toml::record<StakeholderConcerns>(),
                     {.written = toml::Written::kNotEmpty, .doc = "Concerns."})
          .defaulted("authority", &Stakeholder::authority, toml::record<StakeholderAuthority>(),
                     {.written = toml::Written::kNotEmpty, .doc = "Approval authority."})
          .build();
  return description;
}

}  // namespace vell::model
