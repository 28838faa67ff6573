#pragma once
// The directories and files the configuration says the repository must contain.

#include <vector>

#include "core/model/diagnostic.hpp"
#include "core/repository/requirement_set.hpp"

namespace vell::validation {

/// VL019 for each required directory that is not a directory under the root, then VL020 for
/// each required file that is not a regular file there (symbolic links followed), in
/// configuration order; located at the joined path, without subject or field.
std::vector<model::Diagnostic> required_path_findings(const repository::RequirementSetData& set);

}  // namespace vell::validation
