#pragma once
// The checks of need files: stakeholder references and the stored hash.

#include <vector>

#include "core/model/diagnostic.hpp"
#include "core/repository/requirement_set.hpp"

namespace vell::validation {

/// The findings of every need, in identifier order; subject the need, location its file.
std::vector<model::Diagnostic> lint_needs(const repository::RequirementSetData& set);

}  // namespace vell::validation
