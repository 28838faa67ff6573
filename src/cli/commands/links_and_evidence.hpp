#pragma once
// The source links and the recorded evidence, loaded together by the commands that judge
// verification (coverage, context, impact, review, report).

#include <vector>

#include "core/evidence/evidence_store.hpp"
#include "core/model/vell_error.hpp"
#include "core/repository/requirement_set.hpp"
#include "core/scan/source_link.hpp"

namespace vell::cli::commands {

struct LinksAndEvidence {
  std::vector<scan::SourceLink> links;  // sorted, paths relative to the repository root
  evidence::Evidence evidence;          // empty when the file does not exist
};

/// Scans the set's root with its scan settings, then loads `.vell/evidence.toml` under it;
/// the first failure is returned and nothing else.
model::Result<LinksAndEvidence> load_links_and_evidence(
    const repository::RequirementSet<repository::Validated>& set);

}  // namespace vell::cli::commands
