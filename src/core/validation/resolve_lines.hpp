#pragma once
// Turning the key path of a finding into a line and column of its file.

#include <vector>

#include "core/model/diagnostic.hpp"
#include "core/repository/requirement_set.hpp"

namespace vell::validation {

/// Gives each finding that has a field path and a file location without a line the line and
/// column (in characters) of the deepest key of that path the file contains. Each file is
/// read and parsed at most once per call; a file that cannot be read or parsed, or that has
/// none of the path's keys, leaves its findings without a line. The order is kept. Files are
/// parsed on `threads` threads (0: as many as the number of files and the cores warrant).
void resolve_lines(std::vector<model::Diagnostic>& diagnostics, std::size_t threads = 0);

/// The same, but a finding about a loaded item at the file that item was loaded from takes
/// the place loading kept for its field (`set.key_places`), as the file read then gives it,
/// instead of the file being read again; findings whose item or field was not kept are placed
/// from their files, except a file the set read from the index where the work tree holds
/// other bytes (its findings keep their file alone).
void resolve_lines(std::vector<model::Diagnostic>& diagnostics,
                   const repository::RequirementSetData& set, std::size_t threads = 0);

}  // namespace vell::validation
