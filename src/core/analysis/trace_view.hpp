#pragma once
// The parent hierarchy around one requirement: everything above it through `trace.parents`
// and everything below it through the same links. Works on any loaded set, validated or not,
// because it only follows ids and never trusts them to resolve.

#include <vector>

#include "core/model/ids.hpp"
#include "core/model/vell_error.hpp"
#include "core/repository/requirement_set.hpp"

namespace vell::analysis {

/// Both lists in order of discovery; neither holds the requirement itself or an id twice.
struct TraceView {
  std::vector<model::RequirementId> ancestors;
  std::vector<model::RequirementId> descendants;

  bool operator==(const TraceView&) const = default;
};

/// The ancestors and descendants of `id`, each found depth first; RequirementNotFound when
/// the set holds no requirement with that id.
model::Result<TraceView> trace_view(const repository::RequirementSetData& set,
                                    const model::RequirementId& id);

}  // namespace vell::analysis
