#pragma once
// The scan of a repository's source tree for `verifies` annotations.

#include <filesystem>
#include <vector>

#include "core/config/scan_config.hpp"
#include "core/model/vell_error.hpp"
#include "core/scan/source_link.hpp"

namespace vell::scan {

/// Walks each configured scan path below the canonical `root` with the source tree's ignore
/// rules and the configured exclusion globs, reads every regular file whose extension is
/// listed and is valid UTF-8, and returns the links of all of them, sorted and without
/// duplicates, paths relative to the canonical root. Fails when the root cannot be
/// canonicalised (Io) or an exclusion glob is invalid (InvalidScanPattern); unreadable files
/// and directories, and scan paths that do not exist, are skipped.
model::Result<std::vector<SourceLink>> scan(const std::filesystem::path& root,
                                            const config::ScanConfig& config);

}  // namespace vell::scan
