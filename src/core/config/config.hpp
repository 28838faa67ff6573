#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/config/category.hpp"
#include "core/config/identification_scheme.hpp"
#include "core/config/project_meta.hpp"
#include "core/config/repository_layout.hpp"
#include "core/config/scan_config.hpp"
#include "core/config/standard.hpp"
#include "core/config/validation_rules.hpp"
#include "core/config/vocabulary.hpp"
#include "toml/record.hpp"

namespace vell::config {

/// The whole project configuration, the root table of `.vell/config.toml`.
struct Config {
  std::uint32_t schema_version = 0;
  RepositoryLayout repository;
  ProjectMeta project;
  IdentificationScheme identification;
  CategoryMap categories;
  TypePolicy types;
  VerificationPolicy verification;
  LifecyclePolicy lifecycle;
  PriorityPolicy priority;
  CriticalityPolicy criticality;
  std::vector<Standard> standards;
  ValidationRules validation;
  ScanConfig scan;

  /// The regular expression every requirement id must match: `id_pattern` when given, else
  /// one derived from prefix, separator, category keys and zero padding.
  std::string id_pattern() const;

  bool operator==(const Config&) const = default;
};

/// The record description (keys, defaults, docs) of `Config`.
const toml::RecordDescription<Config>& describe(toml::Tag<Config>);

}  // namespace vell::config
