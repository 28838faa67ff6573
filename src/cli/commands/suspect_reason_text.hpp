#pragma once
// The one-line text of a suspect reason, shared by `review` and `context`.

#include <string>

#include "core/analysis/verification_records.hpp"

namespace vell::cli::commands::review {

/// "changed since its tests passed: …", "re-verified by the same tests after it changed: …"
/// or "changed upstream: …", the identifiers joined with ", ".
std::string describe(const analysis::SuspectReason& reason);

}  // namespace vell::cli::commands::review
