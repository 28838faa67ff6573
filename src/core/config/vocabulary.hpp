#pragma once

#include <string>
#include <vector>

#include "toml/record.hpp"

namespace vell::config {

/// The `[types]` table: requirement types a requirement may name.
struct TypePolicy {
  std::vector<std::string> allowed;

  bool operator==(const TypePolicy&) const = default;
};

/// The `[verification]` table: allowed verification methods, levels and phases.
struct VerificationPolicy {
  std::vector<std::string> methods;
  std::vector<std::string> levels;
  std::vector<std::string> phases;

  bool operator==(const VerificationPolicy&) const = default;
};

/// The `[lifecycle]` table: allowed states and the state a new requirement starts in.
struct LifecyclePolicy {
  std::vector<std::string> states;
  std::string default_state;

  bool operator==(const LifecyclePolicy&) const = default;
};

/// The `[priority]` table: allowed priority levels.
struct PriorityPolicy {
  std::vector<std::string> levels;

  bool operator==(const PriorityPolicy&) const = default;
};

/// The `[criticality]` table: allowed criticality levels.
struct CriticalityPolicy {
  std::vector<std::string> levels;

  bool operator==(const CriticalityPolicy&) const = default;
};

/// The record description (keys, defaults, docs) of `TypePolicy`.
const toml::RecordDescription<TypePolicy>& describe(toml::Tag<TypePolicy>);
/// The record description (keys, defaults, docs) of `VerificationPolicy`.
const toml::RecordDescription<VerificationPolicy>& describe(toml::Tag<VerificationPolicy>);
/// The record description (keys, defaults, docs) of `LifecyclePolicy`.
const toml::RecordDescription<LifecyclePolicy>& describe(toml::Tag<LifecyclePolicy>);
/// The record description (keys, defaults, docs) of `PriorityPolicy`.
const toml::RecordDescription<PriorityPolicy>& describe(toml::Tag<PriorityPolicy>);
/// The record description (keys, defaults, docs) of `CriticalityPolicy`.
const toml::RecordDescription<CriticalityPolicy>& describe(toml::Tag<CriticalityPolicy>);

}  // namespace vell::config
