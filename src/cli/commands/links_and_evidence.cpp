#include "cli/commands/links_and_evidence.hpp"

#include <utility>

#include "core/scan/scan.hpp"

namespace vell::cli::commands {

util::Expected<LinksAndEvidence, CommandError> load_links_and_evidence(
    const repository::RequirementSet<repository::Validated>& set) {
  auto links = scan::scan(set.root, set.config.scan);
  if (!links) return util::unexpected(core_error(links.error()));
  auto evidence = evidence::Evidence::load(set.root);
  if (!evidence) return util::unexpected(core_error(evidence.error()));
  return LinksAndEvidence{std::move(*links), std::move(*evidence)};
}

}  // namespace vell::cli::commands
