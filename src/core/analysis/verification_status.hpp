#pragma once
// Verification status of every requirement, from the source links and the recorded
// evidence, and whether each stakeholder need is satisfied by some requirement.

#include <map>
#include <optional>
#include <span>

#include "core/analysis/verification_records.hpp"
#include "core/evidence/evidence_store.hpp"
#include "core/model/ids.hpp"
#include "core/repository/requirement_set.hpp"
#include "core/scan/source_link.hpp"

namespace vell::analysis {

/// Every requirement of the set, in identifier order, with its activity states, suspect
/// reasons and closure status. An activity named by a link is judged by its evidence record;
/// one that no link names by its hand-written `status`. Never fails.
std::map<model::RequirementId, RequirementVerification> verification_status(
    const repository::RequirementSet<repository::Validated>& set,
    std::span<const scan::SourceLink> links, const evidence::Evidence& evidence);

/// The record verification_status gives the requirement `id`, judged alone; nothing when the
/// set has no such requirement.
std::optional<RequirementVerification> verification_status_of(
    const repository::RequirementSet<repository::Validated>& set,
    std::span<const scan::SourceLink> links, const evidence::Evidence& evidence,
    const model::RequirementId& id);

/// Every need of the set, in identifier order: satisfied when some requirement lists it in
/// `trace.satisfies`, whatever that requirement's own status.
std::map<model::NeedId, SatisfactionStatus> satisfaction_closure(
    const repository::RequirementSet<repository::Validated>& set);

}  // namespace vell::analysis
