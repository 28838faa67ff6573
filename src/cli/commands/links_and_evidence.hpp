#pragma once
// The source links and the recorded evidence, loaded together by the commands that judge
// verification (coverage, context, impact, review, report).

#include <optional>
#include <vector>

#include "cli/command_context.hpp"
#include "cli/command_error.hpp"
#include "core/evidence/evidence_store.hpp"
#include "core/repository/requirement_set.hpp"
#include "core/scan/source_link.hpp"
#include "core/validation/validate.hpp"
#include "util/expected.hpp"
#include "util/read_file.hpp"

namespace vell::cli::commands {

struct LinksAndEvidence {
  std::vector<scan::SourceLink> links;  // as the scan returns them: sorted, no duplicates
  evidence::Evidence evidence;          // empty when the repository has no evidence file
  std::optional<util::ReadingProof> evidence_read;  // for a save over it; absent: no file
};

// Scans the set's source tree with its scan settings, then reads `.vell/evidence.toml` below
// the set's root; the first failure is the command's error (exit code 3). A command that saves
// the evidence changed loaded its set with load_set_for_writing and holds the lock meanwhile.
util::Expected<LinksAndEvidence, CommandError> load_links_and_evidence(
    const repository::RequirementSet<repository::Validated>& set);

struct VerificationInputs {
  validation::Validation validated;     // the set and its findings, link findings not included
  std::vector<scan::SourceLink> links;  // as in LinksAndEvidence
  evidence::Evidence evidence;
};

// Whether a command shows validation's findings; a command that drops them skips the checks.
enum class Findings { kKeep, kDrop };

// Loads and validates the repository, then its links and evidence: the first failure is the
// command's error (exit code 3). With kDrop, `validated.diagnostics` stays empty.
util::Expected<VerificationInputs, CommandError> load_verification_inputs(const Context& ctx,
                                                                         Findings findings);

}  // namespace vell::cli::commands
