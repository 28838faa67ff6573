#pragma once
// The `trace` table of a requirement: links to requirements, needs and outside items, each list
// kept exactly as written (order and repeats included).


#include "core/model/external_trace.hpp"
#include "core/model/ids.hpp"
#include "toml/compact_list.hpp"
#include "toml/record.hpp"

namespace vell::model {

// Most lists are empty in most requirements, so they are compact lists.
struct Traceability {
  toml::CompactList<RequirementId> parents;
  toml::CompactList<RequirementId> derived_from;
  toml::CompactList<NeedId> satisfies;
  toml::CompactList<RequirementId> refines;
  toml::CompactList<RequirementId> conflicts_with;
  toml::CompactList<RequirementId> depends_on;
  toml::CompactList<RequirementId> related;
  toml::CompactList<ExternalTrace> external;

  /// True when all eight lists are empty; both writers then leave `trace` out.
  bool empty() const;

  bool operator==(const Traceability&) const = default;
};

/// The record description of `Traceability`, for the record codec.
const toml::RecordDescription<Traceability>& describe(toml::Tag<Traceability>);

}  // namespace vell::model
