#include "cli/commands/links_and_evidence.hpp"

#include "core/scan/scan.hpp"

namespace vell::cli::commands {

model::Result<LinksAndEvidence> load_links_and_evidence(
    const repository::RequirementSet<repository::Validated>& set) {
  auto links = scan::scan(set.root, set.config.scan);
  if (!links) return util::unexpected(std::move(links).error());
  auto evidence = evidence::Evidence::load(set.root);
  if (!evidence) return util::unexpected(std::move(evidence).error());
  return LinksAndEvidence{std::move(*links), std::move(*evidence)};
}

}  // namespace vell::cli::commands
