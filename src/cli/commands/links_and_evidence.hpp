#pragma once
// The source links and the recorded evidence, loaded the one way every command that judges
// verification needs them.

#include <vector>

#include "cli/command_error.hpp"
#include "core/evidence/evidence_store.hpp"
#include "core/repository/requirement_set.hpp"
#include "core/scan/source_link.hpp"
#include "util/expected.hpp"

namespace vell::cli::commands {

struct LinksAndEvidence {
  std::vector<scan::SourceLink> links;  // sorted, paths relative to the repository root
  evidence::Evidence evidence;          // empty when the evidence file is missing
};

/// Scans the configured source paths, then reads `.vell/evidence.toml`; the first failure is
/// the command's error.
util::Expected<LinksAndEvidence, CommandError> load_links_and_evidence(
    const repository::RequirementSet<repository::Validated>& set);

}  // namespace vell::cli::commands
