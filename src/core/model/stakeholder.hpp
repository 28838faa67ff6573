#pragma once
// The record of one stakeholder file. Nothing in the system interprets the concerns or the
// authority of a stakeholder; they are read, written and printed as they are.

#include <optional>
#include <string>
#include <vector>

#include "core/model/ids.hpp"
#include "toml/compact_text.hpp"
#include "toml/record.hpp"

namespace vell::model {

/// The stakeholder's main and further concerns, free texts in the order read.
struct StakeholderConcerns {
  std::vector<std::string> primary;
  std::vector<std::string> secondary;

  /// True when both lists are empty; an empty group is left out of every written form.
  bool empty() const { return primary.empty() && secondary.empty(); }

  bool operator==(const StakeholderConcerns&) const = default;
};

/// What the stakeholder may approve and whether their sign-off is required.
struct StakeholderAuthority {
  toml::OptionalCompactText approval_scope;
  bool sign_off_required = false;

  /// True for the default group (no scope, no sign-off), which is left out when written.
  bool empty() const { return !approval_scope.has_value() && !sign_off_required; }

  bool operator==(const StakeholderAuthority&) const = default;
};

struct Stakeholder {
  StakeholderId id;
  toml::CompactText name;
  toml::OptionalCompactText role;
  toml::OptionalCompactText organization;
  StakeholderConcerns concerns;
  StakeholderAuthority authority;

  bool operator==(const Stakeholder&) const = default;
};

/// The record description of `StakeholderConcerns`, for the record codec.
const toml::RecordDescription<StakeholderConcerns>& describe(toml::Tag<StakeholderConcerns>);
/// The record description of `StakeholderAuthority`, for the record codec.
const toml::RecordDescription<StakeholderAuthority>& describe(toml::Tag<StakeholderAuthority>);
/// The record description of `Stakeholder`, for the record codec.
const toml::RecordDescription<Stakeholder>& describe(toml::Tag<Stakeholder>);

}  // namespace vell::model
