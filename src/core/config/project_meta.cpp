/*
 * Describes the [project] table and its nested organization table for reading and writing TOML.
 * The description of ProjectMeta takes in ProjectOrganization through toml::record, and the
 * version is converted from and to text, since SemVer is not a plain TOML value.
 */
#include "core/config/project_meta.hpp"

namespace vell::config {
namespace {

// The writing half of the version kind, paired with SemVer::parse; what it returns has to be text
// that parse accepts, or a written file could not be read back.
std::string version_text(const util::SemVer& version) { return version.to_string(); }

}  // namespace

const toml::RecordDescription<ProjectOrganization>& describe(toml::Tag<ProjectOrganization>) {
  using O = ProjectOrganization;
  // All four keys are optional, so a table may name a center and nothing else, and the remaining
  // members stay empty.
  static const auto description =
      toml::RecordBuilder<O>("ProjectOrganization")
          .optional("program", &O::program, toml::text())
          .optional("center", &O::center, toml::text())
          .optional("responsible_engineer", &O::responsible_engineer, toml::text())
          .optional("cognizant_authority", &O::cognizant_authority, toml::text())
          .build();
  return description;
}

const toml::RecordDescription<ProjectMeta>& describe(toml::Tag<ProjectMeta>) {
  using P = ProjectMeta;
  static const auto description =
      toml::RecordBuilder<P>("ProjectMeta")
          .required("name", &P::name, toml::text())
          .optional("short_name", &P::short_name, toml::text())
          .optional("description", &P::description, toml::text())
          .required("version", &P::version,
                    toml::parsed<util::SemVer>("semver", "semver version", &util::SemVer::parse,
                                               &version_text))
          .optional("mission_phase", &P::mission_phase, toml::text())
          .optional("classification", &P::classification, toml::text())
          .optional("risk_posture", &P::risk_posture, toml::text())
          // The dates default to none, so a positional array may stop before them; the
          // organization is merely optional and must then be reached.
          .defaulted("created", &P::created, toml::date())
          .defaulted("updated", &P::updated, toml::date())
          .optional("organization", &P::organization, toml::record<ProjectOrganization>())
          .build();
  return description;
}

}  // namespace vell::config
