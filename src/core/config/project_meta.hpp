#pragma once

#include <optional>
#include <string>

#include "toml/record.hpp"
#include "util/date.hpp"
#include "util/semver.hpp"

namespace vell::config {

/// The `[project.organization]` table: who runs and answers for the project.
struct ProjectOrganization {
  std::optional<std::string> program;
  std::optional<std::string> center;
  std::optional<std::string> responsible_engineer;
  std::optional<std::string> cognizant_authority;

  bool operator==(const ProjectOrganization&) const = default;
};

/// The `[project]` table: name, version and descriptive metadata of the project.
struct ProjectMeta {
  std::string name;
  std::optional<std::string> short_name;
  std::optional<std::string> description;
  util::SemVer version;
  std::optional<std::string> mission_phase;
  std::optional<std::string> classification;
  std::optional<std::string> risk_posture;
  std::optional<util::Date> created;
  std::optional<util::Date> updated;
  std::optional<ProjectOrganization> organization;

  bool operator==(const ProjectMeta&) const = default;
};

/// The record description (keys, defaults, docs) of `ProjectOrganization`.
const toml::RecordDescription<ProjectOrganization>& describe(toml::Tag<ProjectOrganization>);
/// The record description (keys, defaults, docs) of `ProjectMeta`.
const toml::RecordDescription<ProjectMeta>& describe(toml::Tag<ProjectMeta>);

}  // namespace vell::config
