/*
 * Picks a lead-in by the kind of reason, then appends the identifiers in the order they are
 * stored.
 */
#include "cli/commands/suspect_reason_text.hpp"

namespace vell::cli::commands::review {

std::string describe(const analysis::SuspectReason& reason) {
  std::string text;
  switch (reason.kind) {
    case analysis::SuspectReason::Kind::kRequirementChanged:
      text = "changed since its tests passed: ";
      break;
    case analysis::SuspectReason::Kind::kTestsUnchanged:
      text = "re-verified by the same tests after it changed: ";
      break;
    case analysis::SuspectReason::Kind::kUpstreamChanged:
      text = "changed upstream: ";
      break;
  }
  // For the ids `R1` and `R2` this appends `R1, R2`; with no ids the lead-in stands alone.
  for (std::size_t at = 0; at < reason.ids.size(); ++at) {
    if (at > 0) text += ", ";
    text += reason.ids[at];
  }
  return text;
}

}  // namespace vell::cli::commands::review
