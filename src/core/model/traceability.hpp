#pragma once
// The `trace` table of a requirement: links to requirements, needs and outside items, each list
// kept exactly as written (order and repeats included).

#include <vector>

#include "core/model/external_trace.hpp"
#include "core/model/ids.hpp"
#include "toml/record.hpp"

namespace vell::model {

struct Traceability {
  std::vector<RequirementId> parents;
  std::vector<RequirementId> derived_from;
  std::vector<NeedId> satisfies;
  std::vector<RequirementId> refines;
  std::vector<RequirementId> conflicts_with;
  std::vector<RequirementId> depends_on;
  std::vector<RequirementId> related;
  std::vector<ExternalTrace> external;

  /// True when all eight lists are empty; both writers then leave `trace` out.
  bool empty() const;

  bool operator==(const Traceability&) const = default;
};

/// The record description of `Traceability`, for the record codec.
const toml::RecordDescription<Traceability>& describe(toml::Tag<Traceability>);

}  // namespace vell::model
