/*
 * Gathers the inputs for judging verification in a fixed order, stopping at the first failure: the
 * set, its validation, the source links, then the evidence. `load_verification_inputs` hands the
 * last two steps to `load_links_and_evidence`, which relies on the validated set for its root and
 * scan settings.
 */
#include "cli/commands/links_and_evidence.hpp"

#include <utility>

#include "cli/load_set.hpp"
#include "core/scan/scan.hpp"

namespace vell::cli::commands {

util::Expected<LinksAndEvidence, CommandError> load_links_and_evidence(
    const repository::RequirementSet<repository::Validated>& set) {
  auto links = scan::scan(set.root, set.config.scan);
  if (!links) return util::unexpected(core_error(links.error()));
  auto evidence = evidence::Evidence::load_proven(set.root);
  if (!evidence) return util::unexpected(core_error(evidence.error()));
  return LinksAndEvidence{std::move(*links), std::move(evidence->evidence),
                          std::move(evidence->read)};
}

util::Expected<VerificationInputs, CommandError> load_verification_inputs(const Context& ctx,
                                                                         Findings findings) {
  auto loaded = load_set(ctx);
  if (!loaded) return util::unexpected(std::move(loaded).error());
  // With kDrop the set is wrapped as validated without running the checks, and the empty braces
  // are its diagnostics.
  model::Result<validation::Validation> validated =
      findings == Findings::kKeep
          ? validation::validate(std::move(*loaded))
          : validation::Validation{validation::validated_set(std::move(*loaded)), {}};
  if (!validated) return util::unexpected(core_error(validated.error()));
  auto inputs = load_links_and_evidence(validated->set);
  if (!inputs) return util::unexpected(std::move(inputs).error());
  // The proof of reading is dropped here, so a caller that saves evidence needs
  // `load_links_and_evidence` itself.
  return VerificationInputs{std::move(*validated), std::move(inputs->links),
                            std::move(inputs->evidence)};
}

}  // namespace vell::cli::commands
